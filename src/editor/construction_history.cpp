// Undo and redo: a snapshot of the construction before each edit, and its exact rebuild.
#include "editor/construction_history.h"

#include <algorithm>

#include "editor/beam_placement.h"
#include "editor/construction.h"
#include "level/level_session.h"

namespace {

int PieceIndex(const std::vector<TGLBaseSceneObject*>& pieces, const TGLBaseSceneObject* object) {
  if (object == nullptr) return -1;
  const auto it = std::find(pieces.begin(), pieces.end(), object);
  return it == pieces.end() ? -1 : static_cast<int>(it - pieces.begin());
}

TConstructionSnapshot TakeSnapshot(const level::Session& level, const editor::Construction& f) {
  TConstructionSnapshot snap;
  // The beam being dragged is not part of the construction yet.
  std::vector<TGLBaseSceneObject*> pieces;
  for (int i = 0; i < level.userworld->Count(); ++i)
    if (level.userworld->Children(i) != f.DraggedBeam) pieces.push_back(level.userworld->Children(i));

  for (TGLBaseSceneObject* object : pieces) {
    auto* cube = dynamic_cast<TGLCube*>(object);
    TPieceSnapshot piece;
    piece.Position = object->Position;
    piece.Roll = object->RollAngle();
    piece.Pitch = object->PitchAngle();
    piece.Turn = object->TurnAngle();
    piece.Rotation = object->Rotation();
    if (cube) {
      piece.CubeWidth = cube->CubeWidth;
      piece.CubeHeight = cube->CubeHeight;
      piece.CubeDepth = cube->CubeDepth;
    }
    piece.Tag = object->Tag;
    piece.TagFloat = object->TagFloat;
    piece.Visible = object->Visible;
    piece.Material = object->Material;
    // The hover colour is the cursor's, not the piece's.
    if (cube && std::find(f.Highlighted.begin(), f.Highlighted.end(), cube) != f.Highlighted.end())
      piece.Material.MaterialLibrary = level.Materials;
    if (const auto* body = object->GetBehaviour<TGLODEDynamic>(); body && !body->Elements().empty()) {
      if (const auto* box = dynamic_cast<const TODEElementBox*>(body->Elements().front().get())) {
        piece.BoxWidth = box->BoxWidth;
        piece.BoxHeight = box->BoxHeight;
        piece.BoxDepth = box->BoxDepth;
        piece.Density = box->Density;
      }
    }
    snap.Pieces.push_back(std::move(piece));
  }

  for (int i = 0; i < f.PointCount; ++i) {
    const TPointEntry& point = f.Points[i];
    const int index = PieceIndex(pieces, point.Marker);
    snap.Points.push_back({point.X, point.Y, index, index < 0 ? point.Marker : nullptr});
  }
  snap.PointSlots = f.Points.size();
  for (int i = 0; i < f.BeamEndCount; ++i) {
    const TBeamEnd& end = f.BeamEnds[i];
    snap.Ends.push_back(
        {PieceIndex(pieces, end.Beam), PieceIndex(pieces, end.Other), end.Point, end.RollAngle});
  }
  snap.EndSlots = f.BeamEnds.size();
  for (const TGLODEDynamic* body : f.ConstructionBodies)
    snap.Bodies.push_back(PieceIndex(pieces, body->OwnerObject));
  snap.MaterialUsed = f.MaterialUsed;
  return snap;
}

// Throws the construction away and builds the snapshot's: pieces in scene order first, then their bodies in
// the order ConstructionBodies had, which is the order the physics world then holds them in, as if built so.
void Restore(level::Session& level, editor::Construction& f, const TConstructionSnapshot& snap) {
  f.Highlighted.clear();
  f.DraggedBeam = nullptr;
  f.DragOverBudget = false;
  f.ConstructionBodies.clear();
  level.userworld->DeleteChildren();

  std::vector<TGLCube*> pieces;
  for (const TPieceSnapshot& piece : snap.Pieces) {
    auto* cube = level.userworld->AddNewChild<TGLCube>();
    cube->Position = piece.Position;
    cube->SetTurnAngle(piece.Turn);
    cube->SetPitchAngle(piece.Pitch);
    cube->SetRollAngle(piece.Roll);
    cube->SetRotation(piece.Rotation);
    cube->CubeWidth = piece.CubeWidth;
    cube->CubeHeight = piece.CubeHeight;
    cube->CubeDepth = piece.CubeDepth;
    cube->Tag = piece.Tag;
    cube->TagFloat = piece.TagFloat;
    cube->Visible = piece.Visible;
    cube->Material = piece.Material;
    pieces.push_back(cube);
  }
  for (int index : snap.Bodies) {
    const TPieceSnapshot& piece = snap.Pieces[index];
    editor::GiveBody(level, f, pieces[index], piece.BoxWidth, piece.BoxHeight, piece.BoxDepth, piece.Density);
  }

  f.Points.assign(std::max(snap.PointSlots, snap.Points.size()), TPointEntry{});
  for (size_t i = 0; i < snap.Points.size(); ++i) {
    const TPointSnapshot& point = snap.Points[i];
    f.Points[i] = TPointEntry{point.X, point.Y, point.Piece >= 0 ? pieces[point.Piece] : point.Anchor};
  }
  f.PointCount = static_cast<int>(snap.Points.size());

  f.BeamEnds.assign(std::max(snap.EndSlots, snap.Ends.size()), TBeamEnd{});
  for (size_t i = 0; i < snap.Ends.size(); ++i) {
    const TBeamEndSnapshot& end = snap.Ends[i];
    TBeamEnd& record = f.BeamEnds[i];
    record.Beam = pieces[end.Beam];
    record.Other = end.Other >= 0 ? pieces[end.Other] : nullptr;
    record.Point = end.Point;
    record.RollAngle = end.RollAngle;
  }
  f.BeamEndCount = static_cast<int>(snap.Ends.size());

  f.MaterialUsed = snap.MaterialUsed;
}

}  // namespace

namespace editor {

void RecordEdit(const level::Session& level, Construction& c) {
  c.ConstructionHistory.Undo.push_back(TakeSnapshot(level, c));
  c.ConstructionHistory.Redo.clear();
}

bool UndoEdit(level::Session& level, Construction& c) {
  TConstructionHistory& history = c.ConstructionHistory;
  if (c.DraggedBeam != nullptr || history.Undo.empty()) return false;
  history.Redo.push_back(TakeSnapshot(level, c));
  const TConstructionSnapshot before = std::move(history.Undo.back());
  history.Undo.pop_back();
  Restore(level, c, before);
  return true;
}

bool RedoEdit(level::Session& level, Construction& c) {
  TConstructionHistory& history = c.ConstructionHistory;
  if (c.DraggedBeam != nullptr || history.Redo.empty()) return false;
  history.Undo.push_back(TakeSnapshot(level, c));
  const TConstructionSnapshot after = std::move(history.Redo.back());
  history.Redo.pop_back();
  Restore(level, c, after);
  return true;
}

}  // namespace editor
