#pragma once
// The player's construction: the points beams may start from (the level's anchors, then the connectors the
// editor made), every beam piece's two ends, the bodies in the order they were made, the material used, and
// the edit in progress (the dragged beam, the pieces picked for deletion, undo and redo).
//
// BeamEnds and Points grow in blocks of 64 and their records are copied, never moved one by one: ODE writes
// each running joint's load into the Feedback block inside its record, so the records must stay where they
// were while a run is on. The editor adds no records during a run; KeepFeedbackRegistered checks it.
#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <vector>

#include "editor/construction_history.h"
#include "editor/construction_records.h"
#include "platform/physics/ode_behaviours.h"
#include "platform/scene/scene_object.h"

namespace editor {

struct Construction {
  std::vector<TPointEntry> Points;
  int32_t PointCount = 0;
  std::vector<TBeamEnd> BeamEnds;
  int32_t BeamEndCount = 0;
  std::vector<TGLODEDynamic*> ConstructionBodies;  // every piece's body, in the order made
  std::array<long double, 3> MaterialUsed{};       // wood, iron, steel

  // The beam being dragged: made at the press, shaped by every move, placed or dropped at the release.
  TGLCube* DraggedBeam = nullptr;
  std::array<float, 4> StartPoint{};
  std::array<float, 4> EndPoint{};
  bool DragOverBudget = false;  // the last shaping of the dragged beam found the cash spent

  std::vector<TGLCube*> Highlighted;         // the pieces a right release deletes
  TConstructionHistory ConstructionHistory;  // undo and redo of the edits

  // The construction point at (x, y) within 0.01, or -1.
  int FindPoint(long double x, long double y) const;
  void AddPoint(TGLBaseSceneObject* marker, long double x, long double y);
  // A record for one end of `beam`, welded to `other` (none: to the world) at `point`.
  void AppendBeamEnd(TGLCube* beam, TGLBaseSceneObject* other, const std::array<float, 4>& point);
  // Registers the running joints' feedback blocks again should the records have moved (they must not).
  void KeepFeedbackRegistered();
  // Empties every table (the scene objects they refer to go separately).
  void Forget();
};

}  // namespace editor
