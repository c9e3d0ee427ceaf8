// The viewer's mouse in a level: the grid pick and its marker, the hover highlight, dragging a new beam and
// deleting highlighted beams through the editor's rules, and the labels that follow every edit.
#include <algorithm>
#include <cmath>
#include <optional>

#include "editor/beam_geometry.h"
#include "editor/beam_placement.h"
#include "editor/construction_cost.h"
#include "editor/construction_history.h"
#include "editor/material_spec.h"
#include "platform/os/key_state.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "shell/view_controls.h"
#include "sim/simulation.h"
#include "text/text_format.h"

namespace {

constexpr int PickHalfSize = 5;  // the hover pick looks at a 10 x 10 pixel square
constexpr long double SideCubeDepthBelow = 0.06L;
const TColor HighlightColour{1, 1, 0, 1};

bool AnyArrowKeyHeld() {
  // IsDown, not GetAsyncKeyState: the camera keys poll the pressed-since flags in the frame step.
  const TAsyncKeyState& keys = os::AsyncKeyState();
  return keys.IsDown(vk::Left) || keys.IsDown(vk::Up) || keys.IsDown(vk::Right) || keys.IsDown(vk::Down);
}

bool PanelHit(const TGLForm* panel, int x, int y) {
  if (panel == nullptr || !panel->Visible) return false;
  const float left = panel->Position.X, top = panel->Position.Y;
  return x >= left && x <= left + panel->Width && y >= top && y <= top + panel->Height;
}

// The panel that takes a press or a move at (x, y): the building panel first, then the dialog.
TGLForm* PanelUnder(TForm1& f, int x, int y) {
  if (PanelHit(f.GLForm1, x, y)) return f.GLForm1;
  if (PanelHit(f.GLForm2, x, y)) return f.GLForm2;
  return nullptr;
}

// The event's own button counts as held in a press and as released in a release, whatever the host reported.
TShiftState WithButton(TShiftState shift, TMouseButton button, bool held) {
  switch (button) {
    case TMouseButton::mbLeft:
      shift.Left = held;
      break;
    case TMouseButton::mbRight:
      shift.Right = held;
      break;
    case TMouseButton::mbMiddle:
      shift.Middle = held;
      break;
  }
  return shift;
}

// Snaps the point under the cursor to the grid and shows the marker there; hides it when there is none.
std::optional<std::array<float, 2>> GridPick(TForm1& f, int x, int y) {
  auto none = [&f]() {
    f.pointhlg->Visible = false;
    return std::optional<std::array<float, 2>>{};
  };
  if (f.Core.Run.Simulating) return none();
  const TGLCamera* camera = f.GLFullScreenViewer1.Camera;
  if (camera == nullptr) return none();
  // ScreenRay takes pixels from the top left and flips them itself.
  const TRay ray = scene::ScreenRay(*camera, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height,
                                    static_cast<float>(x), static_cast<float>(y));
  const std::optional<glm::vec3> hit = scene::IntersectPlaneZ(ray, editor::GridPlaneZ);
  if (!hit) return none();
  const TGLSamplingScale& xs = f.grid->XSamplingScale;
  const TGLSamplingScale& ys = f.grid->YSamplingScale;
  const editor::GridArea area{xs.Step, xs.Min, xs.Max, ys.Min, ys.Max};
  const std::optional<std::array<float, 2>> snapped = editor::SnapToBuildingGrid(area, hit->x, hit->y);
  if (!snapped) return none();
  f.pointhlg->Position.SetPoint((*snapped)[0], (*snapped)[1], editor::GridPlaneZ);
  f.pointhlg->Visible = true;
  return snapped;
}

void Highlight(TGLCube* cube) {
  cube->Material.MaterialLibrary = nullptr;
  cube->Material.FrontProperties.Diffuse = HighlightColour;
}

void HoverHighlight(TForm1& f, int x, int y) {
  editor::Construction& c = f.Core.Construction;
  for (const editor::PieceHandle piece : c.Highlighted)
    if (TGLCube* cube = c.CubeOf(piece)) cube->Material.MaterialLibrary = &f.GLMaterialLibrary1;

  std::vector<TGLBaseSceneObject*> objects;
  if (const TGLCamera* camera = f.GLFullScreenViewer1.Camera)
    objects =
        scene::PickObjects(f.GLScene1, *camera, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height,
                           x - PickHalfSize, y - PickHalfSize, x + PickHalfSize, y + PickHalfSize);
  // The core decides what goes with a picked piece (a side pair's partner); the dragged beam is no piece. A
  // cube shown in a colour of its own (not the library's) is not picked.
  std::vector<editor::PieceHandle> picked;
  for (const TGLBaseSceneObject* object : objects) {
    if (object->Material.MaterialLibrary == nullptr) continue;
    if (const editor::PieceHandle piece = c.Pieces.HandleOf(object); piece.Valid()) picked.push_back(piece);
  }
  editor::HighlightForDeletion(c, picked);
  for (const editor::PieceHandle piece : c.Highlighted) Highlight(c.CubeOf(piece));
}

void RefreshHoverHighlight(TForm1& f) {
  if (f.LevelDrawn && !f.Core.Run.Simulating && !f.InMenu) HoverHighlight(f, f.LastMouseX, f.LastMouseY);
}

// The whole mouse-move handling; the grid point under the pointer when the left button is held there.
std::optional<std::array<float, 4>> HandleMove(TForm1& f, TShiftState shift, int x, int y) {
  if (f.InMenu || AnyArrowKeyHeld()) return std::nullopt;
  shell::PanAndOrbit(f, shift, x, y);
  if (TGLForm* panel = PanelUnder(f, x, y)) {
    panel->MouseMove(shift, x, y);
    return std::nullopt;
  }
  const editor::Construction& c = f.Core.Construction;
  const std::optional<std::array<float, 2>> snapped = GridPick(f, x, y);
  std::optional<std::array<float, 4>> point;
  if (shift.Left && f.pointhlg->Visible && snapped) {
    point = std::array<float, 4>{(*snapped)[0], (*snapped)[1], editor::GridPlaneZ, 0};
    if (c.DraggedBeam != nullptr) f.FitBeam(c.Drag.Start, *point);
  }
  if (f.LevelDrawn && !f.Core.Run.Simulating && !shift.Left) HoverHighlight(f, x, y);
  f.LastMouseX = x;
  f.LastMouseY = y;
  return point;
}

}  // namespace

void TForm1::FitBeam(const std::array<float, 4>& start, const std::array<float, 4>& end) {
  // A judged budget shows at once: the cash line red while the drag overspends.
  if (editor::FitBeam(Core.Level, Core.Construction, start, end, DeckChosen()).BudgetJudged) WriteCashLabel();
}

long double TForm1::ConstructionCost() const {
  return editor::ConstructionCost(Core.Level, Core.Construction, DeckChosen());
}

void TForm1::WriteCashLabel() {
  const bool overBudget = Core.Construction.DraggedBeam != nullptr && Core.Construction.DragOverBudget;
  GLLabel9->DefaultColor = overBudget ? clr::Red : clr::Silver;
  GLLabel9->Caption = text::Format(
      "%s: %.0f$", {Text("CASH"), editor::CashLeft(Core.Level, Core.Construction, DeckChosen())});
}

void TForm1::WriteMaterialLabels() {
  TGLLabel* labels[3] = {GLLabel2, GLLabel3, GLLabel4};
  const char* keys[3] = {"WOOD", "IRON", "STEEL"};
  for (int i = 0; i < 3; ++i)
    labels[i]->Caption = text::Format(
        "%s (%.0f)", {Text(keys[i]), Core.Level.CurrentLevel.Stock[i] - Core.Construction.MaterialUsed[i]});
}

void TForm1::ShowConstructionChanged() {
  WriteMaterialLabels();
  WriteCashLabel();
  sim::ForgetLastRun(Core.Run);
  RefreshHoverHighlight(*this);
}

void TForm1::UndoConstruction() {
  if (Core.Run.Simulating || InMenu) return;
  if (editor::UndoEdit(Core.Level, Core.Construction)) ShowConstructionChanged();
}

void TForm1::RedoConstruction() {
  if (Core.Run.Simulating || InMenu) return;
  if (editor::RedoEdit(Core.Level, Core.Construction)) ShowConstructionChanged();
}

void TForm1::GLFullScreenViewer1MouseMove(TShiftState shift, int x, int y) {
  HandleMove(*this, shift, x, y);
}

void TForm1::GLFullScreenViewer1MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (InMenu) {
    uint16_t key = button == TMouseButton::mbRight ? vk::Escape : vk::Return;
    GLFullScreenViewer1KeyDown(key, TShiftState{});
    return;
  }
  if (TGLForm* panel = PanelUnder(*this, x, y)) {
    panel->MouseDown(button, shift, x, y);
    return;
  }
  editor::Construction& c = Core.Construction;
  // Any other press ends a drag. The unfinished cube goes with it: every beam cube that stays must have its
  // two beam ends and a body.
  if (c.DraggedBeam != nullptr) {
    editor::DropDraggedBeam(c);
    GLLabel9->DefaultColor = clr::Silver;  // however a drag ends, an over-budget red does not outlive it
  }
  if (Core.Run.Simulating) return;
  // Only the grid point of this very press starts a beam.
  const std::optional<std::array<float, 4>> point = HandleMove(*this, WithButton(shift, button, true), x, y);
  if (button != TMouseButton::mbLeft || !point) return;
  editor::BeginBeam(Core.Level, c, ChosenMaterial(), *point);
}

void TForm1::GLFullScreenViewer1MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (InMenu) return;
  // Unlike press and move, a release over a panel also goes on to the construction (a drag may end there).
  if (PanelHit(GLForm1, x, y)) GLForm1->MouseUp(button, shift, x, y);
  if (PanelHit(GLForm2, x, y)) GLForm2->MouseUp(button, shift, x, y);
  if (Core.Run.Simulating) return;
  HandleMove(*this, WithButton(shift, button, false), x, y);
  if (button != TMouseButton::mbLeft && button != TMouseButton::mbRight) return;
  const TGLCube* dragged = Core.Construction.DraggedBeam;
  const bool shaped = dragged != nullptr && dragged->Visible;
  const int material = dragged != nullptr ? Core.Construction.Drag.Material : 0;
  const bool changed = button == TMouseButton::mbLeft
                           ? editor::CommitBeam(Core.Level, Core.Construction, DeckChosen())
                           : editor::DeleteHighlighted(Core.Level, Core.Construction);
  if (button == TMouseButton::mbLeft && changed) Sound.Hear(sound::TEvent::BeamPlaced, material);
  if (button == TMouseButton::mbLeft && !changed && shaped) Sound.Hear(sound::TEvent::DragRefused);
  if (button == TMouseButton::mbRight && changed) Sound.Hear(sound::TEvent::BeamDeleted);
  if (changed) {
    WriteMaterialLabels();
    sim::ForgetLastRun(Core.Run);
  }
  WriteCashLabel();
}

void TForm1::GLCheckBox1AcceptMouseQuery(TGLCheckBox* sender, TShiftState, TGUIMouseAction, TMouseButton, int,
                                         int, bool& accept) {
  // A checked material box ignores the mouse, so exactly one material stays chosen.
  if (sender != nullptr && sender->Checked()) accept = false;
}
