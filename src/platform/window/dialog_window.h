#pragma once
// A modal dialog's window, centred on the screen. Its close box answers Cancel.
#include "platform/window/form_window.h"

class DialogWindow : public FormWindow {
 public:
  explicit DialogWindow(TForm& form);
};
