// Shaping and judging the beam being dragged.
#include <cmath>

#include "editor/beam_geometry.h"
#include "editor/construction_cost.h"
#include "editor/material_spec.h"
#include "shell/form1.h"

namespace {
// Twice the diagonal of a 0.1 x 0.1 square: the beam stops short of the connectors at both ends.
constexpr long double EndAllowance = 0.28284271247461900976L;
}  // namespace

void TForm1::FitBeam(const std::array<float, 4>& start, const std::array<float, 4>& end, bool secondCube) {
  TGLCube* cube = DraggedBeam;
  if (cube == nullptr) return;

  // Length in single precision, as the scene coordinates are.
  const float dx = end[0] - start[0];
  const float dy = end[1] - start[1];
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) {
    cube->Material.LibMaterialName = UnableMaterial;
    return;
  }
  // Shape and place the cube between the two points.
  if (!cube->Visible) cube->Visible = true;
  cube->Position.SetPoint((start[0] + end[0]) / 2, (start[1] + end[1]) / 2, 0);
  cube->CubeWidth = 0.05f;
  cube->CubeDepth = 0.8f;
  cube->CubeHeight = static_cast<float>(length - EndAllowance);
  cube->SetRollAngle(editor::BeamRollAngle(start, end));

  // Length limits of the material.
  const int tag = cube->Tag;
  if (!editor::IsBeamTag(tag)) {  // not a beam: never placeable
    cube->Material.LibMaterialName = UnableMaterial;
    return;
  }
  if (length > MaterialSpec[tag].MaxLength || cube->CubeHeight <= 0.1L)
    cube->Material.LibMaterialName = UnableMaterial;
  else
    cube->Material.LibMaterialName = editor::BeamMaterialName(tag);

  // Stock, then budget; the second cube of a side pair was paid for with the first.
  if (!secondCube) {
    if (!editor::WithinStock(cube->CubeHeight, MaterialUsed[tag], CurrentLevel.Stock[tag])) {
      cube->Material.LibMaterialName = UnableMaterial;
      return;
    }
    if (!editor::BudgetCheck(*this)) {
      cube->Material.LibMaterialName = UnableMaterial;
      return;
    }
  }

  // No beam may lie along another one (back cubes of side pairs repeat their front cubes).
  const long double ownAngle = editor::ReduceTo180(cube->RollAngle());
  for (int i = 0; i < userworld->Count(); ++i) {
    auto* other = dynamic_cast<TGLCube*>(userworld->Children(i));
    if (other == nullptr || other == cube || other->Position.Z < 0 || !editor::IsBeamTag(other->Tag))
      continue;
    if (editor::ReduceTo180(other->RollAngle()) == ownAngle && editor::BeamsOverlap(*other, *cube)) {
      cube->Material.LibMaterialName = UnableMaterial;
      break;
    }
  }
}
