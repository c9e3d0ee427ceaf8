#pragma once
// The player's construction: its pieces (piece_table.h), the points beams may start from (the level's
// anchors, then the connectors the editor made), every beam piece's two ends, the bodies in the order they
// were made, the material used, and the edit in progress (the dragged beam, the pieces picked for deletion,
// undo and redo).
#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <vector>

#include "editor/beam_verdict.h"
#include "editor/construction_history.h"
#include "editor/construction_records.h"
#include "editor/piece_table.h"
#include "platform/physics/ode_behaviours.h"
#include "platform/scene/scene_object.h"

namespace editor {

struct Construction {
  PieceTable Pieces;
  std::vector<TPointEntry> Points;  // grows in blocks of 64
  int32_t PointCount = 0;
  std::vector<TBeamEnd> BeamEnds;  // grows in blocks of 64
  int32_t BeamEndCount = 0;
  std::vector<TGLODEDynamic*> ConstructionBodies;  // every piece's body, in the order made
  std::array<long double, 3> MaterialUsed{};       // wood, iron, steel

  // The beam being dragged: begun at the press, shaped by every move, placed or dropped at the release. Drag
  // holds its material, end points and shape as last fitted; DraggedBeam shows it (none while no drag is on).
  TGLCube* DraggedBeam = nullptr;
  Piece Drag;
  BeamVerdict DragVerdict = BeamVerdict::NoLength;
  bool DragOverBudget = false;  // the last judging of the budget found the cash spent

  std::vector<PieceHandle> Highlighted;      // the pieces a right release deletes
  TConstructionHistory ConstructionHistory;  // undo and redo of the edits

  // The construction point at (x, y) within 0.01, or -1.
  int FindPoint(long double x, long double y) const;
  // A construction point shown by `marker`; `connector` is the piece that makes it, none for an anchor.
  void AddPoint(TGLBaseSceneObject* marker, long double x, long double y, PieceHandle connector = {});
  // A record for one end of `beam`, welded to `other` (none: to the world) at `point`.
  void AppendBeamEnd(PieceHandle beam, PieceHandle other, const std::array<float, 4>& point);
  // The scene object that shows a piece, or none.
  TGLCube* CubeOf(PieceHandle piece) const;
  // Empties every table (the scene objects they refer to go separately).
  void Forget();
};

}  // namespace editor
