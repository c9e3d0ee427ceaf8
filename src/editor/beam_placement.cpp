// Editing the construction with the mouse: the grid pick, the hover highlight, dragging a new beam,
// committing it with its bodies, beam ends and connector, and deleting highlighted beams.
#include "editor/beam_placement.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "editor/beam_geometry.h"
#include "editor/construction_cost.h"
#include "editor/material_spec.h"
#include "editor/view_controls.h"
#include "platform/os/key_state.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"

namespace {

constexpr float GridPlaneZ = 0.4f;
constexpr int PickHalfSize = 5;  // the hover pick looks at a 10 x 10 pixel square
constexpr long double SideCubeDepthBelow = 0.06L;
constexpr long double DeckDensityFactor = 0.2L;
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
  if (f.Simulating) return none();
  const TGLCamera* camera = f.GLFullScreenViewer1.Camera;
  if (camera == nullptr) return none();
  // ScreenRay takes pixels from the top left and flips them itself.
  const TRay ray = scene::ScreenRay(*camera, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height,
                                    static_cast<float>(x), static_cast<float>(y));
  const std::optional<glm::vec3> hit = scene::IntersectPlaneZ(ray, GridPlaneZ);
  if (!hit) return none();
  const TGLSamplingScale& xs = f.grid->XSamplingScale;
  const TGLSamplingScale& ys = f.grid->YSamplingScale;
  const float sx = editor::SnapToGrid(hit->x, xs.Step);
  const float sy = editor::SnapToGrid(hit->y, ys.Step);
  if (sx < xs.Min || sx > xs.Max || sy < ys.Min || sy > ys.Max) return none();
  f.pointhlg->Position.SetPoint(sx, sy, GridPlaneZ);
  f.pointhlg->Visible = true;
  return std::array<float, 2>{sx, sy};
}

void Highlight(TGLCube* cube) {
  cube->Material.MaterialLibrary = nullptr;
  cube->Material.FrontProperties.Diffuse = HighlightColour;
}

void HoverHighlight(TForm1& f, int x, int y) {
  for (TGLCube* cube : f.Highlighted) cube->Material.MaterialLibrary = &f.GLMaterialLibrary1;

  std::vector<TGLBaseSceneObject*> picked;
  if (const TGLCamera* camera = f.GLFullScreenViewer1.Camera)
    picked =
        scene::PickObjects(f.GLScene1, *camera, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height,
                           x - PickHalfSize, y - PickHalfSize, x + PickHalfSize, y + PickHalfSize);
  std::vector<TGLCube*> kept;
  for (TGLBaseSceneObject* object : picked) {
    auto* cube = dynamic_cast<TGLCube*>(object);
    if (cube == nullptr || cube->Tag >= ConnectorTag || cube->Parent() != f.userworld ||
        cube == f.DraggedBeam || cube->Material.MaterialLibrary == nullptr)
      continue;
    Highlight(cube);
    kept.push_back(cube);
  }

  f.Highlighted.clear();
  for (TGLCube* cube : kept) {
    f.Highlighted.push_back(cube);
    if (cube->CubeDepth >= SideCubeDepthBelow) continue;
    // A side cube brings its partner (and any beam cube centred on the same point), so a right release
    // removes the whole pair. The dragged beam is never taken: deleting it would leave DraggedBeam dangling.
    for (int i = 0; i < f.userworld->Count(); ++i) {
      auto* partner = dynamic_cast<TGLCube*>(f.userworld->Children(i));
      if (partner == nullptr || partner->Tag >= ConnectorTag || partner == f.DraggedBeam ||
          partner->Material.MaterialLibrary == nullptr ||
          !editor::SameValue(partner->Position.X, cube->Position.X) ||
          !editor::SameValue(partner->Position.Y, cube->Position.Y))
        continue;
      Highlight(partner);
      f.Highlighted.push_back(partner);
    }
  }
}

// The whole mouse-move handling; true when it recorded a grid point in EndPoint.
bool HandleMove(TForm1& f, TShiftState shift, int x, int y) {
  if (f.InMenu || AnyArrowKeyHeld()) return false;
  editor::PanAndOrbit(f, shift, x, y);
  if (TGLForm* panel = PanelUnder(f, x, y)) {
    panel->MouseMove(shift, x, y);
    return false;
  }
  const std::optional<std::array<float, 2>> snapped = GridPick(f, x, y);
  bool recorded = false;
  if (shift.Left && f.pointhlg->Visible && snapped) {
    f.EndPoint = {(*snapped)[0], (*snapped)[1], GridPlaneZ, 0};
    recorded = true;
    if (f.DraggedBeam != nullptr) f.FitBeam(f.StartPoint, f.EndPoint, false);
  }
  if (f.LevelDrawn && !f.Simulating && !shift.Left) HoverHighlight(f, x, y);
  f.LastMouseX = x;
  f.LastMouseY = y;
  return recorded;
}

void ForgetObject(TForm1& f, TGLBaseSceneObject* object) {
  std::erase(f.Highlighted, object);
  if (f.DraggedBeam == object) {
    // However a drag ends, an over-budget red does not outlive it.
    f.DraggedBeam = nullptr;
    f.GLLabel9->DefaultColor = clr::Silver;
  }
}

// Frees the beam being dragged, which has no beam ends, body or material use yet.
void DropDraggedBeam(TForm1& f) {
  if (TGLCube* cube = f.DraggedBeam) {
    ForgetObject(f, cube);
    cube->Free();
  }
  f.DraggedBeam = nullptr;
}

void FreeBody(TForm1& f, TGLBaseSceneObject* object) {
  if (auto* body = object->GetBehaviour<TGLODEDynamic>()) {
    std::erase(f.ConstructionBodies, body);
    object->FreeBehaviour(body);
  }
  object->Behaviours.clear();
}

// What a beam end is welded to: the connector, or none for a level anchor (held to the static world).
TGLBaseSceneObject* EndPartner(const TPointEntry& point) {
  if (point.Marker == nullptr || point.Marker->Material.LibMaterialName == "statics") return nullptr;
  return point.Marker;
}

void AppendBeamEnd(TForm1& f, TGLCube* beam, TGLBaseSceneObject* other, const std::array<float, 4>& point) {
  // Growing moves the records, and a running joint writes into its record's Feedback. Beams are placed only
  // while building, when no joint exists, so growing here is safe.
  while (f.BeamEndCount + 1 >= static_cast<int>(f.BeamEnds.size())) f.BeamEnds.resize(f.BeamEnds.size() + 64);
  TBeamEnd& end = f.BeamEnds[f.BeamEndCount++];
  end = TBeamEnd{};
  end.Beam = beam;
  end.Other = other;
  end.Point = point;
  end.RollAngle = beam->RollAngle();
}

void Commit(TForm1& f) {
  if (TGLCube* beam = f.DraggedBeam) {
    f.GLLabel9->DefaultColor = clr::Silver;
    // Both looked up before anything is added.
    const int startIndex = f.FindPoint(f.StartPoint[0], f.StartPoint[1]);
    int endIndex = f.FindPoint(f.EndPoint[0], f.EndPoint[1]);
    // A start point removed during the drag (a right release deleted its connector) drops the beam like an
    // unplaceable one: its first end would have nothing to hold it.
    if (beam->Material.LibMaterialName == UnableMaterial || startIndex < 0) {
      if (beam->Visible) f.Sound.Hear(sound::TEvent::DragRefused);  // sound: a drag that had a shape
      DropDraggedBeam(f);
      f.WriteCashLabel();
      return;
    }
    f.RecordConstructionEdit();
    const bool deck = f.DeckChosen();
    const int tag = beam->Tag;
    f.Sound.Hear(sound::TEvent::BeamPlaced, tag);  // sound
    f.MaterialUsed[tag] += editor::MaterialOfBeam(beam->CubeHeight);
    f.WriteMaterialLabels();

    TGLCube* made[2] = {beam, nullptr};
    if (!deck) {
      beam->CubeDepth = 0.05f;
      beam->Position.Z = 0.4f;
      auto* back = f.userworld->AddNewChild<TGLCube>();
      back->Visible = false;
      back->Tag = tag;
      back->Material.MaterialLibrary = &f.GLMaterialLibrary1;
      f.DraggedBeam = back;
      f.FitBeam(f.StartPoint, f.EndPoint, true);
      back->Material.LibMaterialName = editor::BeamMaterialName(tag);  // its overlap scan met the front cube
      back->CubeDepth = 0.05f;
      back->Position.Z = -0.4f;
      made[1] = back;
    }
    const long double density = MaterialSpec[tag].Density * (deck ? DeckDensityFactor : 1);
    for (TGLCube* cube : made)
      if (cube != nullptr)
        editor::GiveBody(f, cube, cube->CubeWidth, cube->CubeHeight, cube->CubeDepth,
                         static_cast<dReal>(density));

    if (endIndex == -1) {
      auto* connector = f.userworld->AddNewChild<TGLCube>();
      connector->Position.SetPoint(f.EndPoint[0], f.EndPoint[1], 0);
      connector->CubeWidth = 0.1f;
      connector->CubeHeight = 0.1f;
      connector->CubeDepth = 0.8f;
      connector->Tag = ConnectorTag;
      connector->Material.MaterialLibrary = &f.GLMaterialLibrary1;
      connector->Material.LibMaterialName = "con";
      connector->Visible = true;
      f.AddPoint(connector, f.EndPoint[0], f.EndPoint[1]);
      endIndex = f.PointCount - 1;
      // Smaller than the cube, so neighbouring connectors and beams do not jam against each other.
      editor::GiveBody(f, connector, 0.05, 0.05, 0.8, static_cast<dReal>(MaterialSpec[ConnectorTag].Density));
    }

    for (TGLCube* cube : made) {
      if (cube == nullptr) continue;
      AppendBeamEnd(f, cube, EndPartner(f.Points[startIndex]), f.StartPoint);
      AppendBeamEnd(f, cube, EndPartner(f.Points[endIndex]), f.EndPoint);
    }
  }
  f.DraggedBeam = nullptr;
  f.WriteCashLabel();
}

void RemoveConnector(TForm1& f, TGLBaseSceneObject* connector) {
  if (connector->Parent() != f.userworld) return;  // only connectors the editor made are ever removed
  for (int i = 0; i < f.PointCount; ++i) {
    if (f.Points[i].Marker != connector) continue;
    f.Points[i] = f.Points[f.PointCount - 1];
    f.Points[f.PointCount - 1] = TPointEntry{};
    --f.PointCount;
    break;
  }
  FreeBody(f, connector);
  connector->Free();  // connectors are never highlighted or dragged, so no list refers to it
}

void DeleteHighlighted(TForm1& f) {
  if (!f.Highlighted.empty()) f.RecordConstructionEdit();
  if (!f.Highlighted.empty()) f.Sound.Hear(sound::TEvent::BeamDeleted);  // sound
  for (TGLCube* beam : f.Highlighted) {
    for (int i = 0; i < f.BeamEndCount;) {
      if (f.BeamEnds[i].Beam != beam) {
        ++i;
        continue;
      }
      TGLBaseSceneObject* other = f.BeamEnds[i].Other;
      const int last = f.BeamEndCount - 1;
      f.BeamEnds[i] = f.BeamEnds[last];
      f.BeamEnds[last] = TBeamEnd{};
      f.BeamEndCount = last;
      if (other == nullptr) continue;
      const bool stillUsed = std::any_of(f.BeamEnds.begin(), f.BeamEnds.begin() + f.BeamEndCount,
                                         [other](const TBeamEnd& end) { return end.Other == other; });
      if (!stillUsed) RemoveConnector(f, other);
    }
    FreeBody(f, beam);
    // Only deck and front cubes give material back: a side pair was counted once.
    if (beam->Position.Z >= 0) {
      f.MaterialUsed[beam->Tag] -= editor::MaterialOfBeam(beam->CubeHeight);
      f.WriteMaterialLabels();
    }
    beam->Free();
  }
  f.Highlighted.clear();
  f.WriteCashLabel();
}

}  // namespace

namespace editor {

// The simulation switches the body on at the start of a run.
void GiveBody(TForm1& f, TGLBaseSceneObject* object, dReal width, dReal height, dReal depth, dReal density) {
  auto* body = object->AddNewBehaviour<TGLODEDynamic>();
  body->SetEnabled(false);
  body->SetManager(&f.GLODEManager1);
  body->AddBox(width, height, depth, density);
  body->SetMass(body->CalculateMass());
  f.ConstructionBodies.push_back(body);
}

void RefreshHoverHighlight(TForm1& f) {
  if (f.LevelDrawn && !f.Simulating && !f.InMenu) HoverHighlight(f, f.LastMouseX, f.LastMouseY);
}

}  // namespace editor

int TForm1::FindPoint(long double x, long double y) const {
  for (int i = 0; i < PointCount; ++i)
    if (editor::SameValue(x, Points[i].X) && editor::SameValue(y, Points[i].Y)) return i;
  return -1;
}

void TForm1::AddPoint(TGLBaseSceneObject* marker, long double x, long double y) {
  PointCount += 1;
  while (PointCount >= static_cast<int>(Points.size())) Points.resize(Points.size() + 64);
  Points[PointCount - 1] = TPointEntry{x, y, marker};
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
  // Any other press ends a drag. The unfinished cube goes with it: every beam cube that stays must have its
  // two beam ends and a body.
  DropDraggedBeam(*this);
  if (Simulating) return;
  const bool recorded = HandleMove(*this, WithButton(shift, button, true), x, y);
  StartPoint = EndPoint;
  // Only a point recorded by this very press starts a beam; an older EndPoint could lie far from the cursor.
  if (button != TMouseButton::mbLeft || !recorded || FindPoint(StartPoint[0], StartPoint[1]) < 0) return;
  auto* beam = userworld->AddNewChild<TGLCube>();
  beam->Visible = false;
  beam->Tag = ChosenMaterial();
  beam->Material.MaterialLibrary = &GLMaterialLibrary1;
  beam->Material.LibMaterialName = UnableMaterial;
  DraggedBeam = beam;
  ConstructionHistory.CashColourBeforeDrag = GLLabel9->DefaultColor;
}

void TForm1::GLFullScreenViewer1MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (InMenu) return;
  // Unlike press and move, a release over a panel also goes on to the construction (a drag may end there).
  if (PanelHit(GLForm1, x, y)) GLForm1->MouseUp(button, shift, x, y);
  if (PanelHit(GLForm2, x, y)) GLForm2->MouseUp(button, shift, x, y);
  if (Simulating) return;
  HandleMove(*this, WithButton(shift, button, false), x, y);
  if (button == TMouseButton::mbLeft)
    Commit(*this);
  else if (button == TMouseButton::mbRight)
    DeleteHighlighted(*this);
}

void TForm1::GLCheckBox1AcceptMouseQuery(TGLCheckBox* sender, TShiftState, TGUIMouseAction, TMouseButton, int,
                                         int, bool& accept) {
  // A checked material box ignores the mouse, so exactly one material stays chosen.
  if (sender != nullptr && sender->Checked()) accept = false;
}
