#include "platform/forms/application.h"
#include "score/form2.h"
#include "score/score_address.h"
#include "shell/form1.h"
#include "text/language_pattern.h"
#include "text/text_format.h"

void TForm1::GameComplete() {
  Hide();
  if (!Form2) {
    // No dialog was made (a form without the program entry): the game simply ends.
    Close();
    return;
  }
  // The player's score must always reach the dialog: a step that fails is reported and the rest goes on.
  forms::Application().Guard([this] { ShowProgress(); });
  forms::Application().Guard([this] { GLFullScreenViewer1.SetActive(false); });
  Form2->Score = score::ScoreFromTotalTime(Progress.TotalTime);
  forms::Application().Guard([this] { Form2->Image1.LoadFromFile("data\\logo.bmp"); });
  Form2->Label3.Caption = text::FormatLanguageText(Text("GAMEDONE"), {Progress.TotalTimeText});
  try {
    forms::Application().ShowModal(*Form2);
  } catch (...) {
    // The launcher is hidden and the game is over: after the error report the program must still end rather
    // than run on with no window.
    Close();
    throw;
  }
  Close();
}
