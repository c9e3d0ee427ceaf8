#include "platform/forms/application.h"
#include "score/form2.h"
#include "score/score_address.h"
#include "shell/form1.h"
#include "shell/text_format.h"

void TForm1::GameComplete() {
  Hide();
  if (!Form2) {
    // No dialog was made (a form without the program entry): the game simply ends.
    Close();
    return;
  }
  try {
    ShowProgress();
    GLFullScreenViewer1.SetActive(false);
    Form2->Score = ScoreFromTotalTime(TotalTime);
    Form2->Image1.LoadFromFile("data\\logo.bmp");
    Form2->Label3.Caption = Format(Text("GAMEDONE"), {TotalTimeText});
    Application().ShowModal(*Form2);
  } catch (...) {
    // The launcher is hidden and the game is over: after the error report the program must still end rather
    // than run on with no window.
    Close();
    throw;
  }
  Close();
}
