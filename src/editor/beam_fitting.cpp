// Shaping and judging the beam being dragged.
#include <cmath>

#include "editor/beam_geometry.h"
#include "editor/beam_placement.h"
#include "editor/construction_cost.h"
#include "editor/material_spec.h"

namespace {
// Twice the diagonal of a 0.1 x 0.1 square: the beam stops short of the connectors at both ends.
constexpr long double EndAllowance = 0.28284271247461900976L;

editor::BeamLine LineOf(const editor::Piece& piece) {
  return {piece.X, piece.Y, piece.Roll, piece.Height};
}

}  // namespace

namespace editor {

void ShapeBeam(Piece& piece, const std::array<float, 4>& start, const std::array<float, 4>& end) {
  // Length in single precision, as the scene coordinates are.
  const float dx = end[0] - start[0];
  const float dy = end[1] - start[1];
  const float length = std::sqrt(dx * dx + dy * dy);
  piece.Start = start;
  piece.End = end;
  piece.X = (start[0] + end[0]) / 2;
  piece.Y = (start[1] + end[1]) / 2;
  piece.Z = 0;
  piece.Width = 0.05f;
  piece.Depth = 0.8f;
  piece.Height = static_cast<float>(length - EndAllowance);
  piece.Roll = BeamRollAngle(start, end);
}

void ShowPiece(const Piece& piece, TGLCube& cube) {
  if (!cube.Visible) cube.Visible = true;
  cube.Position.SetPoint(piece.X, piece.Y, piece.Z);
  cube.CubeWidth = piece.Width;
  cube.CubeDepth = piece.Depth;
  cube.CubeHeight = piece.Height;
  cube.SetRollAngle(piece.Roll);
}

BeamFit FitBeam(level::Session& level, Construction& c, const std::array<float, 4>& start,
                const std::array<float, 4>& end, bool deck) {
  TGLCube* cube = c.DraggedBeam;
  if (cube == nullptr) return {};
  auto judged = [&c, cube](BeamVerdict verdict, bool budgetJudged) {
    c.DragVerdict = verdict;
    cube->Material.LibMaterialName =
        verdict == BeamVerdict::Placeable ? BeamMaterialName(c.Drag.Material) : UnableMaterial;
    return BeamFit{verdict, budgetJudged};
  };

  const float dx = end[0] - start[0];
  const float dy = end[1] - start[1];
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) {
    c.Drag.Start = start;
    c.Drag.End = end;
    return judged(BeamVerdict::NoLength, false);
  }
  // Shape and place the beam between the two points.
  ShapeBeam(c.Drag, start, end);
  ShowPiece(c.Drag, *cube);

  const int tag = c.Drag.Material;
  if (!IsBeamTag(tag)) return judged(BeamVerdict::NotABeam, false);
  // Length limits of the material; stock and budget are judged all the same (the cash line shows them).
  BeamVerdict verdict = BeamVerdict::Placeable;
  if (length > MaterialSpec[tag].MaxLength)
    verdict = BeamVerdict::TooLong;
  else if (c.Drag.Height <= 0.1L)
    verdict = BeamVerdict::TooShort;
  auto first = [&verdict](BeamVerdict failed) {
    return verdict == BeamVerdict::Placeable ? failed : verdict;
  };

  if (!WithinStock(c.Drag.Height, c.MaterialUsed[tag], level.CurrentLevel.Stock[tag]))
    return judged(first(BeamVerdict::OutOfStock), false);
  c.DragOverBudget = CashLeft(level, c, deck) < 0;
  if (c.DragOverBudget) return judged(first(BeamVerdict::OverBudget), true);
  if (verdict != BeamVerdict::Placeable) return judged(verdict, true);

  // No beam may lie along another one (back cubes of side pairs repeat their front cubes).
  const long double ownAngle = ReduceTo180(c.Drag.Roll);
  for (const PieceHandle handle : c.Pieces.InOrder()) {
    const Piece& other = *c.Pieces.Find(handle);
    if (!other.IsBeam() || other.Layout == PieceLayout::PairBack) continue;
    if (ReduceTo180(other.Roll) == ownAngle && BeamsOverlap(LineOf(other), LineOf(c.Drag)))
      return judged(BeamVerdict::AlongAnother, true);
  }
  return judged(BeamVerdict::Placeable, true);
}

}  // namespace editor
