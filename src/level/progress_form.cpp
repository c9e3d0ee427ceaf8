// The progress line of the menu and clearing all results, on the main form.
#include "level/progress.h"
#include "shell/form1.h"

void TForm1::ShowProgress() {
  // Read everything first: a missing level file leaves the fields and the line as they were.
  const ProgressSummary summary = ReadProgress();
  LevelsDone = summary.LevelsDone;
  TotalTime = summary.TotalTime;
  TotalTimeText = summary.TotalTimeText;
  GLHUDText2->Text = ProgressLine(LanguageTable, summary);
}

void TForm1::ResetProgress() {
  ResetProgressFiles();
  ShowProgress();
}
