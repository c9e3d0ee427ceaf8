#include "platform/window/launcher_window.h"

// At (0, 0), so screen and window pixels agree.
LauncherWindow::LauncherWindow(TForm& mainForm) : FormWindow(mainForm, 0, 0) {
  OnCloseBox = [&mainForm] { mainForm.Close(); };
}
