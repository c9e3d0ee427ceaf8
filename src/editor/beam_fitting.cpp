// Shaping and judging the beam being dragged.
#include <cmath>

#include "editor/beam_geometry.h"
#include "editor/beam_placement.h"
#include "editor/construction_cost.h"
#include "editor/material_spec.h"

namespace {
// Twice the diagonal of a 0.1 x 0.1 square: the beam stops short of the connectors at both ends.
constexpr long double EndAllowance = 0.28284271247461900976L;
}  // namespace

namespace editor {

bool FitBeam(level::Session& level, Construction& c, const std::array<float, 4>& start,
             const std::array<float, 4>& end, bool secondCube, bool deck) {
  TGLCube* cube = c.DraggedBeam;
  if (cube == nullptr) return false;

  // Length in single precision, as the scene coordinates are.
  const float dx = end[0] - start[0];
  const float dy = end[1] - start[1];
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) {
    cube->Material.LibMaterialName = UnableMaterial;
    return false;
  }
  // Shape and place the cube between the two points.
  if (!cube->Visible) cube->Visible = true;
  cube->Position.SetPoint((start[0] + end[0]) / 2, (start[1] + end[1]) / 2, 0);
  cube->CubeWidth = 0.05f;
  cube->CubeDepth = 0.8f;
  cube->CubeHeight = static_cast<float>(length - EndAllowance);
  cube->SetRollAngle(BeamRollAngle(start, end));

  // Length limits of the material.
  const int tag = cube->Tag;
  if (!IsBeamTag(tag)) {  // not a beam: never placeable
    cube->Material.LibMaterialName = UnableMaterial;
    return false;
  }
  if (length > MaterialSpec[tag].MaxLength || cube->CubeHeight <= 0.1L)
    cube->Material.LibMaterialName = UnableMaterial;
  else
    cube->Material.LibMaterialName = BeamMaterialName(tag);

  // Stock, then budget; the second cube of a side pair was paid for with the first.
  bool budgetJudged = false;
  if (!secondCube) {
    if (!WithinStock(cube->CubeHeight, c.MaterialUsed[tag], level.CurrentLevel.Stock[tag])) {
      cube->Material.LibMaterialName = UnableMaterial;
      return false;
    }
    budgetJudged = true;
    c.DragOverBudget = CashLeft(level, c, deck) < 0;
    if (c.DragOverBudget) {
      cube->Material.LibMaterialName = UnableMaterial;
      return true;
    }
  }

  // No beam may lie along another one (back cubes of side pairs repeat their front cubes).
  const long double ownAngle = ReduceTo180(cube->RollAngle());
  for (int i = 0; i < level.userworld->Count(); ++i) {
    auto* other = dynamic_cast<TGLCube*>(level.userworld->Children(i));
    if (other == nullptr || other == cube || other->Position.Z < 0 || !IsBeamTag(other->Tag)) continue;
    if (ReduceTo180(other->RollAngle()) == ownAngle && BeamsOverlap(*other, *cube)) {
      cube->Material.LibMaterialName = UnableMaterial;
      break;
    }
  }
  return budgetJudged;
}

}  // namespace editor
