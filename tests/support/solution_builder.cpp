/*
 * Projects grid points of a level solution to viewer pixels and replays its beams as mouse
 * gestures. The reach check and the drag share one projection and one rounding, so the pixel that
 * was checked is the pixel that gets pressed.
 */
#include "support/solution_builder.h"

#include <cmath>

#include "platform/os/errors.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"

namespace {

constexpr float GridPlaneZ = 0.4f;

int Rounded(float pixel) {
  // Rounds to the nearest pixel where a plain cast would cut: 10.6 gives 11, and -0.4 gives 0,
  // which still counts as on the screen.
  return static_cast<int>(std::lround(pixel));
}

}  // namespace

glm::vec2 GridPointOnScreen(const TForm1& form, float x, float y) {
  return scene::ScreenPoint(*form.GLCamera1, form.GLFullScreenViewer1.Width, form.GLFullScreenViewer1.Height,
                            {x, y, GridPlaneZ});
}

std::string GridPointReachProblem(const TForm1& form, float x, float y) {
  const glm::vec2 p = GridPointOnScreen(form, x, y);
  const int px = Rounded(p.x), py = Rounded(p.y);
  const std::string where = "grid point (" + std::to_string(x) + ", " + std::to_string(y) + ") at pixel (" +
                            std::to_string(px) + ", " + std::to_string(py) + ")";
  // Pixels run from 0 to Width - 1, so in a viewer 1024 wide 1023 is the last one accepted.
  if (px < 0 || py < 0 || px >= form.GLFullScreenViewer1.Width || py >= form.GLFullScreenViewer1.Height)
    return where + " is off the screen";
  const TGLForm& panel = *form.GLForm1;
  // Both panel edges count as covered, including the pixel at Position plus Width.
  if (panel.Visible && px >= panel.Position.X && px <= panel.Position.X + panel.Width &&
      py >= panel.Position.Y && py <= panel.Position.Y + panel.Height)
    return where + " lies under the panel";
  return "";
}

void BuildBeam(TForm1& form, const SolutionBeam& beam) {
  TGLCheckBox* materials[] = {form.GLCheckBox1, form.GLCheckBox2, form.GLCheckBox3};
  // Material indexes the three boxes directly and must be 0, 1 or 2.
  materials[beam.Material]->SetChecked(true);
  form.GLCheckBox4->SetChecked(beam.Deck);
  form.GLCheckBox6->SetChecked(beam.Fine);

  const glm::vec2 from = GridPointOnScreen(form, beam.X1, beam.Y1);
  const glm::vec2 to = GridPointOnScreen(form, beam.X2, beam.Y2);
  TShiftState none, left;
  left.Left = true;
  form.GLFullScreenViewer1MouseMove(none, Rounded(from.x), Rounded(from.y));
  form.GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, left, Rounded(from.x), Rounded(from.y));
  form.GLFullScreenViewer1MouseMove(left, Rounded(to.x), Rounded(to.y));
  form.GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, none, Rounded(to.x), Rounded(to.y));
}
