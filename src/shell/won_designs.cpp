// The designs a player wins with: kept at every win, sent to the score server with U, and the server's
// answers on the panel's free row.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/construction_design.h"
#include "level/game_version.h"
#include "level/level_names.h"
#include "level/level_upgrade.h"
#include "level/solution_text.h"
#include "platform/forms/application.h"
#include "platform/os/code_page.h"
#include "platform/os/errors.h"
#include "platform/os/file_write.h"
#include "platform/os/game_paths.h"
#include "score/design_request.h"
#include "score/player_key.h"
#include "score/player_name.h"
#include "score/score_address.h"
#include "shell/form1.h"
#include "shell/working_folder.h"
#include "text/key_value_lines.h"
#include "text/language_pattern.h"

namespace {

// How long a note stays on the panel: a few seconds, and long enough for a long one to run through the row
// once (run_report_view.cpp runs it at six characters a second after a pause).
double NoteSeconds(const std::string& note) {
  return std::max(5.0, 3.5 + static_cast<double>(note.size()) / 6);
}

std::string ScoreServer() {
  return ScoreSettingValue(text::ReadWholeFile(os::GamePath(ScoreSettingsFile), "Score settings"),
                           "ScoreServer");
}

// The player's name for the level tables: kept, else asked once and kept. Empty when the player cancels.
std::string PlayerName(TForm1& f) {
  std::string name = score::ReadPlayerName(PlayerNameFile);
  if (!name.empty()) return name;
  TNamePrompt prompt;
  prompt.Caption = f.Text("KROLL");
  prompt.Label1.Caption = f.Text("NAMEPROMPT");
  prompt.Button1.Caption = f.Text("SUBMIT");
  prompt.Button2.Caption = f.Text("DONTSUBMIT");
  if (forms::Application().ShowModal(prompt) != TModalResult::mrOk) return "";
  name = score::CleanPlayerName(os::Cp1250ToUtf8(prompt.Edit1.Text));
  if (name.empty()) return "";
  try {
    score::WritePlayerName(PlayerNameFile, name);
  } catch (const EInOutError& e) {
    std::fprintf(stderr, "Drumtopple: %s\n", e.what());  // asked again next time; this design still goes
  }
  return name;
}

std::string AnswerNote(const TForm1& f, const score::DesignAnswer& answer) {
  switch (answer.Verdict) {
    case score::DesignVerdict::Verified:
      return text::FormatLanguageText(f.Text("DESIGNVERIFIED"),
                                      {std::to_string(answer.Rank), std::to_string(answer.Level)});
    case score::DesignVerdict::Refused:
      return text::FormatLanguageText(f.Text("DESIGNREFUSED"), {os::Utf8ToCp1250(answer.Reason)});
    case score::DesignVerdict::Dropped:
      return text::FormatLanguageText(f.Text("DESIGNDROPPED"), {std::to_string(answer.Level)});
    case score::DesignVerdict::NameTaken:
      return text::FormatLanguageText(f.Text("DESIGNNAMETAKEN"), {os::Utf8ToCp1250(answer.Reason)});
    case score::DesignVerdict::Waiting:
      break;
  }
  return f.Text("DESIGNQUEUED");
}

}  // namespace

void TForm1::KeepWonDesign() {
  const core::ConstructionDesign design = core::DesignOfConstruction(Core);
  if (!design.Problem.empty()) {
    forms::ShowMessage(text::FormatLanguageText(Text("DESIGNNOTSAVED"), {Text("DESIGNLOOSE")}));
    return;
  }
  try {
    const SolutionHeader header{Core.Level.LevelIndex + 1, level::DesignHash(Core.Level.CurrentLevel),
                                static_cast<double>(Core.Level.CurrentLevel.Time), level::GameVersion()};
    os::WriteFileAtomically(shell::WonDesignFile(Core.Level.LevelIndex),
                            level::FormatSolutionHeader(header) + level::FormatSolutionBeams(design.Beams));
  } catch (const EInOutError& e) {
    // The win itself stands; only the copy of the design is missing.
    forms::ShowMessage(text::FormatLanguageText(Text("DESIGNNOTSAVED"), {os::Utf8ToCp1250(e.what())}));
  }
}

void TForm1::SendWonDesign() {
  if (Watch.Active) {
    NotePanel(Text("WATCHNOSEND"));
    return;
  }
  const std::string file = shell::WonDesignFile(Core.Level.LevelIndex);
  std::string design;
  try {
    design = text::ReadWholeFile(file, "Design");
  } catch (const EInOutError&) {
    NotePanel(Text("DESIGNNONE"));
    return;
  }
  const std::optional<SolutionHeader> header = level::ParseSolutionHeader(design);
  if (!header) {
    NotePanel(Text("DESIGNNONE"));
    return;
  }
  std::string server;
  try {
    server = ScoreServer();
  } catch (const EInOutError&) {
  }
  if (server.empty()) {
    NotePanel(Text("DESIGNNOSERVER"));
    return;
  }
  const std::string player = PlayerName(*this);
  if (player.empty()) return;  // the player said no
  if (!Outbox) Outbox = std::make_unique<score::DesignOutbox>();
  try {
    Outbox->Send(score::DesignsAddress(server),
                 score::DesignRequestBody(header->Level, player, header->BuildingTime, design,
                                          score::ReadPlayerKey(score::PlayerKeyFile)));
  } catch (const EInOutError& e) {
    forms::ShowMessage(text::FormatLanguageText(Text("DESIGNNOTSAVED"), {os::Utf8ToCp1250(e.what())}));
    return;
  }
  NotePanel(Text("DESIGNSENDING"));
}

void TForm1::SendKeptDesigns(const std::string& player) {
  std::string server;
  try {
    server = ScoreServer();
  } catch (const EInOutError&) {
  }
  if (server.empty() || score::CleanPlayerName(player).empty()) return;
  if (!Outbox) Outbox = std::make_unique<score::DesignOutbox>();
  const std::string key = score::ReadPlayerKey(score::PlayerKeyFile);
  for (int index = 0; index < LevelCount; ++index) {
    try {
      const std::string design = text::ReadWholeFile(shell::WonDesignFile(index), "Design");
      const std::optional<SolutionHeader> header = level::ParseSolutionHeader(design);
      if (!header) continue;
      Outbox->Send(score::DesignsAddress(server),
                   score::DesignRequestBody(header->Level, score::CleanPlayerName(player),
                                            header->BuildingTime, design, key));
    } catch (const EInOutError& e) {
      // Not won (no file), or the outbox cannot be written: that level's design is simply not sent.
      if (os::FileExists(shell::WonDesignFile(index))) std::fprintf(stderr, "Drumtopple: %s\n", e.what());
    }
  }
}

void TForm1::SendWaitingDesigns() {
  if (!Outbox) Outbox = std::make_unique<score::DesignOutbox>();
  std::string server;
  try {
    server = ScoreServer();
  } catch (const EInOutError& e) {
    std::fprintf(stderr, "Drumtopple: waiting designs not sent: %s\n", e.what());
    return;
  }
  if (!server.empty())
    Outbox->SendWaiting(score::DesignsAddress(server), score::ReadPlayerKey(score::PlayerKeyFile));
}

void TForm1::ForgetPlayerName() {
  std::error_code ignored;
  std::filesystem::remove(PlayerNameFile, ignored);
}

void TForm1::NotePanel(const std::string& text) {
  PanelNotes.Waiting.push_back(text);
}

std::string TForm1::PanelNote(double newTime) {
  TPanelNotes& notes = PanelNotes;
  if (Outbox)
    for (const score::DesignAnswer& answer : Outbox->TakeAnswers()) {
      // "Sending" only says what the answer now says better: the answer takes its place at once.
      if (notes.Current == Text("DESIGNSENDING")) notes.Current.clear();
      NotePanel(AnswerNote(*this, answer));
      // Another player has that name: U asks for a name again.
      if (answer.Verdict == score::DesignVerdict::NameTaken) ForgetPlayerName();
    }
  if (newTime < notes.ShownSince) notes.ShownSince = newTime;  // the clock started again
  if (!notes.Current.empty() && notes.ShownSince >= 0 &&
      newTime - notes.ShownSince >= NoteSeconds(notes.Current))
    notes.Current.clear();
  if (notes.Current.empty() && !notes.Waiting.empty()) {
    notes.Current = notes.Waiting.front();
    notes.Waiting.pop_front();
    notes.ShownSince = newTime;
  }
  return notes.Current;
}
