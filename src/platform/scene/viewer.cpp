#include "platform/scene/viewer.h"

void TGLFullScreenViewer::SetActive(bool value) {
  // The host switches the display first: if that fails the viewer keeps its old state.
  if (Host) Host->SetActive(value);
  active_ = value;
}
