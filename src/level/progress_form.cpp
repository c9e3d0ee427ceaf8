// The progress line of the menu, clearing all results and the won level, on the main form.
#include "level/progress_form.h"

#include "level/progress.h"
#include "shell/form1.h"
#include "shell/language_pattern.h"

void TForm1::ShowProgress() {
  // Read everything first: a missing level file leaves the fields and the line as they were.
  const ProgressSummary summary = level::ReadProgress();
  LevelsDone = summary.LevelsDone;
  TotalTime = summary.TotalTime;
  TotalTimeText = summary.TotalTimeText;
  GLHUDText2->Text = level::ProgressLine(LanguageTable, summary);
}

void TForm1::ResetProgress() {
  level::ResetProgressFiles();
  ShowProgress();
}

namespace level {

void WinLevel(TForm1& form) {
  form.CurrentLevel.SetDone(true);
  SaveLevel(form.LevelFileName, form.CurrentLevel);
  if (form.LevelIndex >= 10) {
    form.GameComplete();
    return;
  }
  UnlockLevel(form.LevelIndex + 1);
  form.GLButton1ButtonClick(form.GLButton1);
  form.GLGameMenu1->SetItem(0, form.Text("NEXTLEVEL"));
  // The clock text as the level's time says it, even if no building step has shown it yet.
  form.LevelTimeText = LevelTimeText(form.CurrentLevel.Time);
  form.GLLabel11->Caption = shell::FormatLanguageText(form.Text("LEVELDONE1"), {form.LevelTimeText});
  form.GLLabel12->Caption = form.Text("LEVELDONE2");
  form.CentreDialog();
  form.GLForm2->Visible = true;
}

}  // namespace level
