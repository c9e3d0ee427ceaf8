#include "platform/window/launcher_window.h"

#include "shell/form1.h"

// At (0, 0), so screen and window pixels agree.
LauncherWindow::LauncherWindow(TForm1& form) : FormWindow(form, 0, 0) {
  OnCloseBox = [&form] { form.Close(); };
}
