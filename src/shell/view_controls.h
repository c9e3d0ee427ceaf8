#pragma once
// Camera work done by the mouse-move handling before anything else: the middle-button pan of the main camera
// and the orbit of the free camera while F4 is held.
#include "platform/scene/scene_types.h"

class TForm1;

namespace shell {

void PanAndOrbit(TForm1& form, TShiftState shift, int x, int y);

}  // namespace shell
