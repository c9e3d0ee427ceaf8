#pragma once
// A modal dialog's window, centred on the screen, with the keyboard focus on the first control in tab order.
// Its close box answers Cancel.
#include "platform/window/form_window.h"

class DialogWindow : public FormWindow {
 public:
  explicit DialogWindow(TForm& form, uint32_t extraFlags = 0);
};
