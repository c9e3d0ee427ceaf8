// The progress line of the menu, clearing all results, and the won level (its design kept).
#include "level/level_names.h"
#include "level/progress.h"
#include "shell/form1.h"
#include "text/language_pattern.h"

void TForm1::ShowProgress() {
  // Read everything first: a missing level file leaves the fields and the line as they were.
  Progress = level::ReadProgress();
  GLHUDText2->Text = level::ProgressLine(LanguageTable, Progress);
}

void TForm1::ResetProgress() {
  level::ResetProgressFiles();
  ShowProgress();
}

void TForm1::WinLevel() {
  if (Watch.Active) {
    // Someone else's design: nothing is saved, unlocked or kept; the run goes back for another look.
    GLButton1ButtonClick(GLButton1);
    NotePanel(Text("WATCHWON"));
    return;
  }
  level::Session& level = Core.Level;
  level.CurrentLevel.SetDone(true);
  level::SaveLevel(level.LevelFileName, level.CurrentLevel);
  KeepWonDesign();
  if (level.LevelIndex >= LevelCount - 1) {
    GameComplete();
    return;
  }
  level::UnlockLevel(level.LevelIndex + 1);
  GLButton1ButtonClick(GLButton1);
  GLGameMenu1->SetItem(0, Text("NEXTLEVEL"));
  // The clock text as the level's time says it, even if no building step has shown it yet.
  LevelTimeText = level::LevelTimeText(level.CurrentLevel.Time);
  GLLabel11->Caption = text::FormatLanguageText(Text("LEVELDONE1"), {LevelTimeText});
  GLLabel12->Caption = Text("LEVELDONE2");
  CentreDialog();
  GLForm2->Visible = true;
}
