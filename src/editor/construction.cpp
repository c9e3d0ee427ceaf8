#include "editor/construction.h"

#include <cassert>

#include "editor/beam_geometry.h"

namespace editor {

int Construction::FindPoint(long double x, long double y) const {
  for (int i = 0; i < PointCount; ++i)
    if (SameValue(x, Points[i].X) && SameValue(y, Points[i].Y)) return i;
  return -1;
}

void Construction::AddPoint(TGLBaseSceneObject* marker, long double x, long double y) {
  PointCount += 1;
  while (PointCount >= static_cast<int>(Points.size())) Points.resize(Points.size() + 64);
  Points[PointCount - 1] = TPointEntry{x, y, marker};
}

void Construction::AppendBeamEnd(TGLCube* beam, TGLBaseSceneObject* other,
                                 const std::array<float, 4>& point) {
  // Growing moves the records, and a running joint writes into its record's Feedback. Beams are placed only
  // while building, when no joint exists, so growing here is safe.
  while (BeamEndCount + 1 >= static_cast<int>(BeamEnds.size())) BeamEnds.resize(BeamEnds.size() + 64);
  TBeamEnd& end = BeamEnds[BeamEndCount++];
  end = TBeamEnd{};
  end.Beam = beam;
  end.Other = other;
  end.Point = point;
  end.RollAngle = beam->RollAngle();
}

void Construction::KeepFeedbackRegistered() {
  for (int i = 0; i < BeamEndCount; ++i) {
    const TBeamEnd& end = BeamEnds[i];
    if (!end.Active) continue;
    if (dJointGetFeedback(end.JointHandle) == &end.Feedback) return;
    assert(!"BeamEnds moved while its joints were registered");
    for (int j = i; j < BeamEndCount; ++j)
      if (BeamEnds[j].Active) dJointSetFeedback(BeamEnds[j].JointHandle, &BeamEnds[j].Feedback);
    return;
  }
}

void Construction::Forget() {
  BeamEnds.clear();
  BeamEndCount = 0;
  PointCount = 0;
  ConstructionBodies.clear();
  Points.clear();
  DraggedBeam = nullptr;
  DragOverBudget = false;
  Highlighted.clear();
  ConstructionHistory.Clear();
}

}  // namespace editor
