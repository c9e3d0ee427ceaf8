/*
 * Cancelling through the close box only sets ModalResult, which the modal loop watches.
 */
#include "platform/window/dialog_window.h"

DialogWindow::DialogWindow(TForm& form, uint32_t extraFlags)
    : FormWindow(form, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, extraFlags) {
  OnCloseBox = [&form] { form.ModalResult = TModalResult::mrCancel; };
  FocusFirstControl();
}
