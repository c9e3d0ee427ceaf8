#include "platform/window/dialog_window.h"

DialogWindow::DialogWindow(TForm& form) : FormWindow(form, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED) {
  OnCloseBox = [&form] { form.ModalResult = TModalResult::mrCancel; };
}
