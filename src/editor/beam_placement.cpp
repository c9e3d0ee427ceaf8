// Placing and deleting beams: the press, the release and the right release as the rules see them, whether
// the mouse or a design file drives them.
#include "editor/beam_placement.h"

#include <algorithm>
#include <cmath>

#include "editor/beam_geometry.h"
#include "editor/construction_cost.h"
#include "editor/construction_history.h"
#include "editor/material_spec.h"

namespace {

constexpr long double DeckDensityFactor = 0.2L;

void ForgetObject(editor::Construction& c, TGLBaseSceneObject* object) {
  std::erase(c.Highlighted, object);
  if (c.DraggedBeam == object) {
    // However a drag ends, an over-budget verdict does not outlive it.
    c.DraggedBeam = nullptr;
    c.DragOverBudget = false;
  }
}

void FreeBody(editor::Construction& c, TGLBaseSceneObject* object) {
  if (auto* body = object->GetBehaviour<TGLODEDynamic>()) {
    std::erase(c.ConstructionBodies, body);
    object->FreeBehaviour(body);
  }
  object->Behaviours.clear();
}

// What a beam end is welded to: the connector, or none for a level anchor (held to the static world).
TGLBaseSceneObject* EndPartner(const TPointEntry& point) {
  if (point.Marker == nullptr || point.Marker->Material.LibMaterialName == "statics") return nullptr;
  return point.Marker;
}

void RemoveConnector(level::Session& level, editor::Construction& c, TGLBaseSceneObject* connector) {
  if (connector->Parent() != level.userworld) return;  // only connectors the editor made are ever removed
  for (int i = 0; i < c.PointCount; ++i) {
    if (c.Points[i].Marker != connector) continue;
    c.Points[i] = c.Points[c.PointCount - 1];
    c.Points[c.PointCount - 1] = TPointEntry{};
    --c.PointCount;
    break;
  }
  FreeBody(c, connector);
  connector->Free();  // connectors are never highlighted or dragged, so no list refers to it
}

}  // namespace

namespace editor {

GridArea BuildingGrid(const LevelRecord& record, float step) {
  const long double w = record.Width, h = record.Height;
  GridArea area;
  area.Step = step;
  area.MinX = static_cast<float>(-w / 2 + step);
  area.MaxX = static_cast<float>(w / 2 - step);
  area.MinY = static_cast<float>(-h / 2 + step);
  area.MaxY = static_cast<float>(h / 2 - step);
  return area;
}

std::optional<std::array<float, 2>> SnapToBuildingGrid(const GridArea& area, float x, float y) {
  const float sx = SnapToGrid(x, area.Step);
  const float sy = SnapToGrid(y, area.Step);
  if (sx < area.MinX || sx > area.MaxX || sy < area.MinY || sy > area.MaxY) return std::nullopt;
  return std::array<float, 2>{sx, sy};
}

// The simulation switches the body on at the start of a run.
void GiveBody(level::Session& level, Construction& c, TGLBaseSceneObject* object, dReal width, dReal height,
              dReal depth, dReal density) {
  auto* body = object->AddNewBehaviour<TGLODEDynamic>();
  body->SetEnabled(false);
  body->SetManager(&level.GLODEManager1);
  body->AddBox(width, height, depth, density);
  body->SetMass(body->CalculateMass());
  c.ConstructionBodies.push_back(body);
}

bool BeginBeam(level::Session& level, Construction& c, int material) {
  if (c.FindPoint(c.StartPoint[0], c.StartPoint[1]) < 0) return false;
  auto* beam = level.userworld->AddNewChild<TGLCube>();
  beam->Visible = false;
  beam->Tag = material;
  beam->Material.MaterialLibrary = level.Materials;
  beam->Material.LibMaterialName = UnableMaterial;
  c.DraggedBeam = beam;
  return true;
}

void DropDraggedBeam(Construction& c) {
  if (TGLCube* cube = c.DraggedBeam) {
    ForgetObject(c, cube);
    cube->Free();
  }
  c.DraggedBeam = nullptr;
  c.DragOverBudget = false;
}

bool CommitBeam(level::Session& level, Construction& c, bool deck) {
  TGLCube* beam = c.DraggedBeam;
  if (beam == nullptr) return false;
  c.DragOverBudget = false;
  // Both looked up before anything is added.
  const int startIndex = c.FindPoint(c.StartPoint[0], c.StartPoint[1]);
  int endIndex = c.FindPoint(c.EndPoint[0], c.EndPoint[1]);
  // A start point removed during the drag (a right release deleted its connector) drops the beam like an
  // unplaceable one: its first end would have nothing to hold it.
  if (beam->Material.LibMaterialName == UnableMaterial || startIndex < 0) {
    DropDraggedBeam(c);
    return false;
  }
  RecordEdit(level, c);
  const int tag = beam->Tag;
  c.MaterialUsed[tag] += MaterialOfBeam(beam->CubeHeight);

  TGLCube* made[2] = {beam, nullptr};
  if (!deck) {
    beam->CubeDepth = 0.05f;
    beam->Position.Z = 0.4f;
    auto* back = level.userworld->AddNewChild<TGLCube>();
    back->Visible = false;
    back->Tag = tag;
    back->Material.MaterialLibrary = level.Materials;
    c.DraggedBeam = back;
    FitBeam(level, c, c.StartPoint, c.EndPoint, true, deck);
    back->Material.LibMaterialName = BeamMaterialName(tag);  // its overlap scan met the front cube
    back->CubeDepth = 0.05f;
    back->Position.Z = -0.4f;
    made[1] = back;
  }
  const long double density = MaterialSpec[tag].Density * (deck ? DeckDensityFactor : 1);
  for (TGLCube* cube : made)
    if (cube != nullptr)
      GiveBody(level, c, cube, cube->CubeWidth, cube->CubeHeight, cube->CubeDepth,
               static_cast<dReal>(density));

  if (endIndex == -1) {
    auto* connector = level.userworld->AddNewChild<TGLCube>();
    connector->Position.SetPoint(c.EndPoint[0], c.EndPoint[1], 0);
    connector->CubeWidth = 0.1f;
    connector->CubeHeight = 0.1f;
    connector->CubeDepth = 0.8f;
    connector->Tag = ConnectorTag;
    connector->Material.MaterialLibrary = level.Materials;
    connector->Material.LibMaterialName = "con";
    connector->Visible = true;
    c.AddPoint(connector, c.EndPoint[0], c.EndPoint[1]);
    endIndex = c.PointCount - 1;
    // Smaller than the cube, so neighbouring connectors and beams do not jam against each other.
    GiveBody(level, c, connector, 0.05, 0.05, 0.8, static_cast<dReal>(MaterialSpec[ConnectorTag].Density));
  }

  for (TGLCube* cube : made) {
    if (cube == nullptr) continue;
    c.AppendBeamEnd(cube, EndPartner(c.Points[startIndex]), c.StartPoint);
    c.AppendBeamEnd(cube, EndPartner(c.Points[endIndex]), c.EndPoint);
  }
  c.DraggedBeam = nullptr;
  return true;
}

bool DeleteHighlighted(level::Session& level, Construction& c) {
  if (c.Highlighted.empty()) return false;
  RecordEdit(level, c);
  for (TGLCube* beam : c.Highlighted) {
    for (int i = 0; i < c.BeamEndCount;) {
      if (c.BeamEnds[i].Beam != beam) {
        ++i;
        continue;
      }
      TGLBaseSceneObject* other = c.BeamEnds[i].Other;
      const int last = c.BeamEndCount - 1;
      c.BeamEnds[i] = c.BeamEnds[last];
      c.BeamEnds[last] = TBeamEnd{};
      c.BeamEndCount = last;
      if (other == nullptr) continue;
      const bool stillUsed = std::any_of(c.BeamEnds.begin(), c.BeamEnds.begin() + c.BeamEndCount,
                                         [other](const TBeamEnd& end) { return end.Other == other; });
      if (!stillUsed) RemoveConnector(level, c, other);
    }
    FreeBody(c, beam);
    // Only deck and front cubes give material back: a side pair was counted once.
    if (beam->Position.Z >= 0) c.MaterialUsed[beam->Tag] -= MaterialOfBeam(beam->CubeHeight);
    beam->Free();
  }
  c.Highlighted.clear();
  return true;
}

}  // namespace editor
