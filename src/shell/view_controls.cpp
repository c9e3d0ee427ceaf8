// The mouse's camera controls and the two grid options of the panel.
#include "shell/view_controls.h"

#include <cstdlib>

#include "editor/beam_placement.h"
#include "platform/os/key_state.h"
#include "shell/form1.h"

namespace {
constexpr long double PanPerPixel = 0.01L;
constexpr float OrbitDegreesPerPixel = 0.5f;
constexpr float ZoomStep = 0.25f;
constexpr float NearestZ = 2, FarthestZ = 25;
constexpr float FreeCameraPerWheelUnit = 0.001f;
}  // namespace

namespace shell {

void PanAndOrbit(TForm1& form, TShiftState shift, int x, int y) {
  if (shift.Middle) {
    // Each limit is tested before its move and against the position the previous test left, so one move may
    // carry the camera past a limit; from there it can only come back.
    const int dx = x - form.LastMouseX;
    const int dy = y - form.LastMouseY;
    const long double halfW = form.Core.Level.CurrentLevel.Width / 2;
    const long double halfH = form.Core.Level.CurrentLevel.Height / 2;
    TGLCoordinates& camera = form.GLCamera1->Position;
    if (dx < 0 && camera.X < halfW) camera.X = static_cast<float>(camera.X + PanPerPixel * std::abs(dx));
    if (dx > 0 && camera.X > -halfW) camera.X = static_cast<float>(camera.X - PanPerPixel * dx);
    if (dy > 0 && camera.Y < halfH) camera.Y = static_cast<float>(camera.Y + PanPerPixel * dy);
    if (dy < 0 && camera.Y > -halfH) camera.Y = static_cast<float>(camera.Y - PanPerPixel * std::abs(dy));
  }
  // Only looks at whether F4 is down now: the pressed-since flags belong to the key pollers.
  if (os::AsyncKeyState().IsDown(vk::F4))
    form.GLCamera3->MoveAroundTarget((form.LastMouseY - y) * OrbitDegreesPerPixel,
                                     (form.LastMouseX - x) * OrbitDegreesPerPixel);
}

}  // namespace shell

void TForm1::GLFullScreenViewer1MouseWheel(TShiftState, int wheelDelta, int, int, bool&) {
  if (InMenu) {
    // The wheel scrolls the menu: one arrow press per event, whatever its size.
    if (wheelDelta != 0) {
      uint16_t key = wheelDelta < 0 ? vk::Down : vk::Up;
      GLFullScreenViewer1KeyDown(key, TShiftState{});
    }
    return;
  }
  float& z = GLCamera1->Position.Z;
  if (wheelDelta > 0 && z > NearestZ)
    z -= ZoomStep;
  else if (wheelDelta < 0 && z < FarthestZ)
    z += ZoomStep;
  GLCamera3->MoveTowardTarget(wheelDelta * FreeCameraPerWheelUnit);
}

void TForm1::GLCheckBox5Change(TGLCheckBox*) {
  grid->Visible = GLCheckBox5->Checked();
}

void TForm1::GLCheckBox6Change(TGLCheckBox*) {
  // Only the step changes: the editable area keeps the bounds the level was loaded with.
  const float step = GLCheckBox6->Checked() ? editor::FineGridStep : editor::CoarseGridStep;
  grid->XSamplingScale.Step = step;
  grid->YSamplingScale.Step = step;
}
