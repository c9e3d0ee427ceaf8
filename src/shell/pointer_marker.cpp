/*
 * Refreshes the marker by replaying the pointer's place as a mouse move with no keys held.
 */
#include "shell/pointer_marker.h"

#include "shell/form1.h"

namespace shell {

void MarkPointUnderPointer(TForm1& f) {
  int x = f.LastMouseX, y = f.LastMouseY;
  if (TViewerHost* host = f.GLFullScreenViewer1.Host) host->CursorPos(x, y);
  if (x < 0 || y < 0) return;
  f.GLFullScreenViewer1MouseMove(TShiftState{}, x, y);
}

}  // namespace shell
