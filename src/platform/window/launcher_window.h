#pragma once
// The launcher: the main form's own window at the top left corner of the screen, drawn with ImGui. Its close
// box closes the main form, which ends the program.
#include "platform/window/form_window.h"

class LauncherWindow : public FormWindow {
 public:
  explicit LauncherWindow(TForm& mainForm);
};
