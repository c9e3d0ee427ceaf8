#pragma once
// The game's message box as a form: the text, word-wrapped, over an OK button that is the default button.
// The window layer shows it modally and closes it with OK, Enter or Escape.
#include <string>

#include "platform/forms/controls.h"

class TMessageForm : public TForm {
 public:
  // caption and text are Windows-1250, like every text of the game.
  TMessageForm(const std::string& caption, const std::string& text);
  TLabel Text;
  TButton OK;

  static constexpr int TextWidth = 400;
  static constexpr int LineHeight = 15;
  static constexpr int MaxLines = 30;
  // Sizes the form for the text's number of lines once it is known (the window measures it with its font).
  void FitLines(int lines);
};
