/*
 * Looks up and appends construction points and beam ends, and empties the tables. The arrays can
 * be longer than their counts, so PointCount and BeamEndCount, not size(), tell which entries are
 * in use.
 */
#include "editor/construction.h"

#include "editor/beam_geometry.h"

namespace editor {

int Construction::FindPoint(long double x, long double y) const {
  for (int i = 0; i < PointCount; ++i)
    if (SameValue(x, Points[i].X) && SameValue(y, Points[i].Y)) return i;
  return -1;
}

void Construction::AddPoint(TGLBaseSceneObject* marker, long double x, long double y, PieceHandle connector) {
  // The count goes up first and the array must stay longer than it: the 64th point makes 64 >= 64
  // and grows 64 slots to 128.
  PointCount += 1;
  while (PointCount >= static_cast<int>(Points.size())) Points.resize(Points.size() + 64);
  Points[PointCount - 1] = TPointEntry{x, y, marker, connector};
}

void Construction::AppendBeamEnd(PieceHandle beam, PieceHandle other, const std::array<float, 4>& point) {
  while (BeamEndCount + 1 >= static_cast<int>(BeamEnds.size())) BeamEnds.resize(BeamEnds.size() + 64);
  TBeamEnd& end = BeamEnds[BeamEndCount++];
  end = TBeamEnd{};
  end.Beam = beam;
  end.Other = other;
  end.Point = point;
  const Piece* piece = Pieces.Find(beam);
  end.RollAngle = piece ? piece->Roll : 0;
}

TGLCube* Construction::CubeOf(PieceHandle piece) const {
  const Piece* found = Pieces.Find(piece);
  return found ? found->Cube : nullptr;
}

void Construction::Forget() {
  Pieces.Clear();
  BeamEnds.clear();
  BeamEndCount = 0;
  PointCount = 0;
  ConstructionBodies.clear();
  Points.clear();
  DraggedBeam = nullptr;
  Drag = Piece{};
  DragVerdict = BeamVerdict::NoLength;
  DragOverBudget = false;
  Highlighted.clear();
  // Snapshots keep raw pointers to level anchors, so no step may outlive the level's objects.
  ConstructionHistory.Clear();
}

}  // namespace editor
