#include <cstdio>

#include "platform/os/code_page.h"
#include "platform/os/desktop.h"
#include "platform/os/errors.h"
#include "score/browser.h"
#include "score/desktop_shortcut.h"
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
  const std::string address = score::ScoreAddress(settings.Server, player, score, email, rand, check);
  if (sendNow)
    score::OpenInBrowser(address);
  else
    score::WriteInternetShortcut(os::DesktopFolder(), Text("SHORTCUTNAME"), address);
}

void TForm1::Button2Click(TButton* /*sender*/) {
  score::OpenInBrowser(score::HighScoreTableAddress(score::ReadScoreSettings(ScoreSettingsFile).Server));
}

TScoreDialogHost TForm1::ScoreDialogHost() {
  return {[this](const std::string& key) { return Text(key); },
          [this](int32_t score, const std::string& player, const std::string& email, bool sendNow) {
            SubmitScore(score, player, email, sendNow);
          }};
}
