#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/forms/application.h"
#include "platform/os/code_page.h"
#include "platform/os/desktop.h"
#include "platform/os/errors.h"
#include "platform/os/http_request.h"
#include "score/browser.h"
#include "score/desktop_shortcut.h"
#include "score/player_key.h"
#include "score/player_name.h"
#include "score/score_address.h"
#include "shell/form1.h"

void TForm1::SubmitScore(int32_t score, const std::string& player, const std::string& email, bool sendNow) {
  // The name the player's designs go to the score server under from now on, and the kept designs of every
  // level go along with the total (on their way now, or waiting in the outbox for the next start).
  try {
    if (!score::CleanPlayerName(os::Cp1250ToUtf8(player)).empty())
      score::WritePlayerName(PlayerNameFile, os::Cp1250ToUtf8(player));
  } catch (const EInOutError& e) {
    std::fprintf(stderr, "Drumtopple: %s\n", e.what());
  }
  SendKeptDesigns(os::Cp1250ToUtf8(player));
  const ScoreSettings settings = score::ReadScoreSettings(ScoreSettingsFile);
  const std::string rand = score::RandomRand();
  const std::string check = ScoreCheck(player, score, settings.Secret, rand);
  const std::string address = score::ScoreAddress(settings.Server, player, score, email, rand, check,
                                                  score::ReadPlayerKey(score::PlayerKeyFile));
  if (sendNow)
    score::OpenInBrowser(address);
  else
    score::WriteInternetShortcut(os::DesktopFolder(), Text("SHORTCUTNAME"), address);
}

void TForm1::Button2Click(TButton* /*sender*/) {
  score::OpenInBrowser(score::HighScoreTableAddress(score::ReadScoreSettings(ScoreSettingsFile).Server));
}

bool TForm1::NameIsOurs(const std::string& player) {
  const std::string key = score::ReadPlayerKey(score::PlayerKeyFile);
  std::string server;
  try {
    server = score::ReadScoreSettings(ScoreSettingsFile).Server;
  } catch (const EInOutError&) {
  }
  if (key.empty() || server.empty()) return true;
  // The game has ended and the dialog waits for the player: a short wait here holds up no frame. Only a
  // clear "taken" keeps the dialog open; a server that cannot be asked now answers the address itself.
  os::PrepareHttp();
  const nlohmann::json body = {{"player", os::Cp1250ToUtf8(player)}, {"playerKey", key}};
  const os::HttpAnswer answer = os::PostJson(score::PlayersAddress(server), body.dump(), 3, 5);
  return !(answer.Reached && answer.Status == 409);
}

TScoreDialogHost TForm1::ScoreDialogHost() {
  return {
      [this](const std::string& key) { return Text(key); },
      [this](int32_t score, const std::string& player, const std::string& email, bool sendNow) {
        SubmitScore(score, player, email, sendNow);
      },
      [this](const std::string& player) { return NameIsOurs(player); },
      [this] {
        try {
          score::OpenInBrowser(score::CostTableAddress(score::ReadScoreSettings(ScoreSettingsFile).Server));
        } catch (const EInOutError& e) {
          forms::ShowMessage(os::Utf8ToCp1250(e.what()));
        }
      }};
}
