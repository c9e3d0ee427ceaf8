/*
 * Lays out the message box from fixed widths and an estimated line count; FitLines can run again
 * later because it changes only the vertical layout.
 */
#include "platform/forms/message_form.h"

#include <algorithm>

namespace {

constexpr int kMargin = 20;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;

}  // namespace

TMessageForm::TMessageForm(const std::string& caption, const std::string& text) {
  Caption = caption;
  ClientWidth = TextWidth + 2 * kMargin;
  Text.Caption = text;
  Text.WordWrap = true;
  Text.Left = kMargin;
  Text.Top = kMargin;
  Text.Width = TextWidth;
  OK.Caption = "OK";
  OK.Default = true;
  OK.ModalResult = TModalResult::mrOk;
  OK.Width = kButtonWidth;
  OK.Height = kButtonHeight;
  // ClientWidth is 400 + 2 * 20 = 440 here, so the button starts at (440 - 90) / 2 = 175.
  OK.Left = (ClientWidth - kButtonWidth) / 2;
  Controls = {&Text, &OK};
  // About 55 characters fit a line; the window corrects this with the real widths before it shows.
  FitLines(static_cast<int>(text.size() / 55) + 1);
}

void TMessageForm::FitLines(int lines) {
  // One line puts the button at 20 + 15 + 16 = 51 and makes the form 51 + 25 + 14 = 90 high.
  lines = std::clamp(lines, 1, MaxLines);
  Text.Height = lines * LineHeight;
  OK.Top = Text.Top + Text.Height + 16;
  ClientHeight = OK.Top + OK.Height + 14;
}
