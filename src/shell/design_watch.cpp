// Watching someone's design: a .solution file (from the command line or dropped on the window) built in its
// level for the player to run. The watch is kept apart from the player's game: the player's level, its clock
// and construction wait as they were (the construction as design lines) and come back when the watch ends;
// nothing of a watched run is saved, unlocked, kept or sent (WinLevel, the run's start, U and the clock look
// at Watch.Active).
#include <filesystem>
#include <optional>

#include "core/construction_design.h"
#include "core/run_design.h"
#include "editor/beam_placement.h"
#include "level/level_loading.h"
#include "level/level_names.h"
#include "level/level_upgrade.h"
#include "level/progress.h"
#include "level/solution_text.h"
#include "platform/forms/application.h"
#include "platform/os/code_page.h"
#include "platform/os/errors.h"
#include "shell/form1.h"
#include "shell/pointer_marker.h"
#include "text/key_value_lines.h"
#include "text/language_pattern.h"

namespace {

// Why the design cannot be watched, or nothing: then the level it is for (0-based) is in `index` and its
// lines are in `beams`.
std::optional<std::string> ReadWatchedDesign(const TForm1& f, const std::string& file, int& index,
                                             std::vector<SolutionBeam>& beams) {
  try {
    const std::string text = text::ReadWholeFile(file, "Design");
    beams = level::ParseSolution(text, std::filesystem::path(file).filename().string());
    const std::optional<SolutionHeader> header = level::ParseSolutionHeader(text);
    if (header) {
      index = header->Level - 1;
    } else if (f.InMenu) {
      index = level::FindFirstUnfinished().value_or(0);  // the level Start would open
    } else {
      index = f.Core.Level.LevelIndex;
    }
    if (index < 0 || index >= LevelCount)
      return text::FormatLanguageText(f.Text("WATCHNOLEVEL"), {std::to_string(index + 1)});
    const LevelRecord record = level::ReadCheckedLevel(level::LevelPath(index));
    if (header && header->LevelDesign != level::DesignHash(record))
      return text::FormatLanguageText(f.Text("WATCHOTHERLEVEL"), {std::to_string(index + 1)});
    // Built on a copy of the level first, so a line that does not fit changes nothing on screen.
    const core::DesignOutcome built = core::RunDesign(record, beams, 0);
    if (!built.Built) return os::Utf8ToCp1250(built.Reason);
  } catch (const std::exception& e) {  // a file that cannot be read or a line that cannot be parsed
    return os::Utf8ToCp1250(e.what());
  }
  return std::nullopt;
}

// The level clock as it stands (it does not run while watching).
void ShowLevelTime(TForm1& f) {
  f.LevelTimeText = level::LevelTimeText(f.Core.Level.CurrentLevel.Time);
  f.GLLabel13->Caption = f.Text("TIME") + ": " + f.LevelTimeText;
}

// Level `index` on screen with nothing built, the building panel up, as the menu's Start opens it.
void OpenLevel(TForm1& f, int index) {
  f.LoadLevel(level::LevelPath(index));
  f.Core.Level.LevelIndex = index;
  f.InMenu = false;
  f.GLForm2->Visible = false;
  f.GLForm1->Visible = true;
  f.GLCadencer2.SetEnabled(false);
  f.GLCadencer1.SetEnabled(true);
  f.GLFullScreenViewer1.Camera = f.GLCamera1;
  shell::MarkPointUnderPointer(f);
  ShowLevelTime(f);
}

void StopRun(TForm1& f) {
  if (f.Core.Run.Simulating) f.GLButton1ButtonClick(f.GLButton1);
  editor::DropDraggedBeam(f.Core.Construction);
}

}  // namespace

void TForm1::WatchDesign(const std::string& file) {
  if (LanguageCode.empty()) {
    PendingWatch = file;  // the launcher is up: watched once Start opens the view
    return;
  }
  auto refuse = [this](const std::string& why) {
    forms::ShowMessage(text::FormatLanguageText(Text("WATCHNOTFIT"), {why}));
  };
  // The player's own construction must be able to come back before anything is tried: a copy of the level
  // started for the check below reseeds the physics, which a run of the player's own must not meet.
  core::ConstructionDesign own;
  if (!Watch.Active && !InMenu) {
    own = core::DesignOfConstruction(Core);
    if (!own.Problem.empty()) {
      refuse(Text("DESIGNLOOSE"));
      return;
    }
  }
  int index = 0;
  std::vector<SolutionBeam> beams;
  if (const std::optional<std::string> problem = ReadWatchedDesign(*this, file, index, beams)) {
    refuse(*problem);
    return;
  }
  if (!Watch.Active) {
    // The player's own game, kept apart until the watch ends.
    Watch.FromMenu = InMenu;
    if (!InMenu) {
      StopRun(*this);
      Watch.PlayerLevelIndex = Core.Level.LevelIndex;
      Watch.PlayerLevelFile = Core.Level.LevelFileName;
      Watch.PlayerRecord = Core.Level.CurrentLevel;
      Watch.PlayerDesign = own.Beams;
    }
  }
  StopRun(*this);
  OpenLevel(*this, index);
  core::PutDesign(Core, beams);
  ShowConstructionChanged();
  Watch.Active = true;
  Watch.Name = os::Utf8ToCp1250(std::filesystem::path(file).filename().string());
}

void TForm1::EndWatch() {
  if (!Watch.Active) return;
  StopRun(*this);
  Watch.Active = false;
  if (Watch.FromMenu) {
    GoToMenu();
    return;
  }
  LoadLevel(Watch.PlayerLevelFile);
  Core.Level.LevelIndex = Watch.PlayerLevelIndex;
  Core.Level.CurrentLevel = Watch.PlayerRecord;  // the same design, with the clock as it stood
  ShowLevelTime(*this);
  InMenu = false;
  GLForm2->Visible = false;
  GLForm1->Visible = true;
  GLFullScreenViewer1.Camera = GLCamera1;
  const std::string refused = core::PutDesign(Core, Watch.PlayerDesign);
  ShowConstructionChanged();
  if (!refused.empty()) forms::ShowMessage(os::Utf8ToCp1250(refused));
}
