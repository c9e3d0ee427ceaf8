// Undo and redo: a snapshot of the construction before each edit, and its exact rebuild.
#include "editor/construction_history.h"

#include <algorithm>

#include "editor/beam_placement.h"
#include "editor/construction.h"
#include "level/level_session.h"

namespace {

// A handle that is not in the list, such as that of a removed piece, gives -1.
int PieceIndex(const std::vector<editor::PieceHandle>& pieces, editor::PieceHandle piece) {
  const auto it = std::find(pieces.begin(), pieces.end(), piece);
  return it == pieces.end() ? -1 : static_cast<int>(it - pieces.begin());
}

// Copies the construction with links between pieces turned into indices in creation order, because
// Restore gives every piece a new handle, cube and body.
TConstructionSnapshot TakeSnapshot(const level::Session& level, const editor::Construction& f) {
  TConstructionSnapshot snap;
  // The beam being dragged is not part of the construction yet.
  const std::vector<editor::PieceHandle>& pieces = f.Pieces.InOrder();
  for (const editor::PieceHandle handle : pieces) {
    const editor::Piece& record = *f.Pieces.Find(handle);
    const TGLCube& cube = *record.Cube;
    TPieceSnapshot piece;
    piece.Position = cube.Position;
    piece.Roll = cube.RollAngle();
    piece.Pitch = cube.PitchAngle();
    piece.Turn = cube.TurnAngle();
    piece.Rotation = cube.Rotation();
    piece.CubeWidth = cube.CubeWidth;
    piece.CubeHeight = cube.CubeHeight;
    piece.CubeDepth = cube.CubeDepth;
    piece.Tag = cube.Tag;
    piece.Visible = cube.Visible;
    piece.Material = cube.Material;
    // The hover colour is the cursor's, not the piece's.
    if (std::find(f.Highlighted.begin(), f.Highlighted.end(), handle) != f.Highlighted.end())
      piece.Material.MaterialLibrary = level.Materials;
    // The box sizes and density are read back from the body's first element, since GiveBody needs
    // them to make it again; without a box they stay 0.
    if (const TGLODEDynamic* body = record.Body; body && !body->Elements().empty()) {
      if (const auto* box = dynamic_cast<const TODEElementBox*>(body->Elements().front().get())) {
        piece.BoxWidth = box->BoxWidth;
        piece.BoxHeight = box->BoxHeight;
        piece.BoxDepth = box->BoxDepth;
        piece.Density = box->Density;
      }
    }
    piece.Record = record;
    // Restore destroys this cube and clears the body list, so the copied record must not carry
    // either pointer.
    piece.Record.Cube = nullptr;
    piece.Record.Body = nullptr;
    piece.Partner = PieceIndex(pieces, record.Partner);
    snap.Pieces.push_back(std::move(piece));
  }

  for (int i = 0; i < f.PointCount; ++i) {
    const TPointEntry& point = f.Points[i];
    const int index = PieceIndex(pieces, point.Connector);
    // An anchor keeps its marker pointer because Restore does not rebuild it. A connector's marker
    // is its cube, which is found again through the index.
    snap.Points.push_back({point.X, point.Y, index, index < 0 ? point.Marker : nullptr});
  }
  snap.PointSlots = f.Points.size();
  for (int i = 0; i < f.BeamEndCount; ++i) {
    const TBeamEnd& end = f.BeamEnds[i];
    snap.Ends.push_back(
        {PieceIndex(pieces, end.Beam), PieceIndex(pieces, end.Other), end.Point, end.RollAngle});
  }
  snap.EndSlots = f.BeamEnds.size();
  for (const TGLODEDynamic* body : f.ConstructionBodies) {
    // Bodies can have another order than the pieces, so each is stored as its owner's index:
    // bodies of pieces 2, 0, 1 are kept as 2, 0, 1.
    int index = -1;
    for (size_t k = 0; k < pieces.size() && index < 0; ++k)
      if (f.Pieces.Find(pieces[k])->Body == body) index = static_cast<int>(k);
    snap.Bodies.push_back(index);
  }
  snap.MaterialUsed = f.MaterialUsed;
  return snap;
}

// Throws the construction away and builds the snapshot's: pieces in the order made first, then their bodies
// in the order ConstructionBodies had, which is the order the physics world then holds them in, as if built
// so.
void Restore(level::Session& level, editor::Construction& f, const TConstructionSnapshot& snap) {
  // Everything that refers to the old pieces is emptied before their cubes are deleted below, so
  // no table is left pointing at a freed object.
  f.Highlighted.clear();
  f.DraggedBeam = nullptr;
  f.Drag = editor::Piece{};
  f.DragVerdict = editor::BeamVerdict::NoLength;
  f.DragOverBudget = false;
  f.ConstructionBodies.clear();
  f.Pieces.Clear();
  level.userworld->DeleteChildren();

  // New handles by snapshot index: pieces[i] stands for snap.Pieces[i] in every link restored
  // below.
  std::vector<editor::PieceHandle> pieces;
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
    cube->Visible = piece.Visible;
    cube->Material = piece.Material;
    editor::Piece record = piece.Record;
    record.Cube = cube;
    pieces.push_back(f.Pieces.Add(record));
  }
  // Partners need a second pass because a pair points both ways: when piece 0 is added, its
  // partner 1 has no handle yet.
  for (size_t i = 0; i < snap.Pieces.size(); ++i)
    if (snap.Pieces[i].Partner >= 0) f.Pieces.Find(pieces[i])->Partner = pieces[snap.Pieces[i].Partner];
  for (int index : snap.Bodies) {
    const TPieceSnapshot& piece = snap.Pieces[index];
    editor::Piece& record = *f.Pieces.Find(pieces[index]);
    // GiveBody also appends to ConstructionBodies, so the order of this loop refills that list as
    // it was.
    record.Body = editor::GiveBody(level, f, record.Cube, piece.BoxWidth, piece.BoxHeight, piece.BoxDepth,
                                   piece.Density);
  }

  // The old slot count is kept as well as the entries, so later growth happens at the same point:
  // 70 points in 128 slots come back with 58 blank slots after them.
  f.Points.assign(std::max(snap.PointSlots, snap.Points.size()), TPointEntry{});
  for (size_t i = 0; i < snap.Points.size(); ++i) {
    const TPointSnapshot& point = snap.Points[i];
    TPointEntry& entry = f.Points[i];
    entry.X = point.X;
    entry.Y = point.Y;
    if (point.Piece >= 0) {
      entry.Connector = pieces[point.Piece];
      entry.Marker = f.Pieces.Find(entry.Connector)->Cube;
    } else {
      entry.Marker = point.Anchor;
    }
  }
  f.PointCount = static_cast<int>(snap.Points.size());

  f.BeamEnds.assign(std::max(snap.EndSlots, snap.Ends.size()), TBeamEnd{});
  for (size_t i = 0; i < snap.Ends.size(); ++i) {
    const TBeamEndSnapshot& end = snap.Ends[i];
    TBeamEnd& record = f.BeamEnds[i];
    record.Beam = pieces[end.Beam];
    // An end held to the world keeps the blank handle that assign gave it.
    if (end.Other >= 0) record.Other = pieces[end.Other];
    record.Point = end.Point;
    record.RollAngle = end.RollAngle;
  }
  f.BeamEndCount = static_cast<int>(snap.Ends.size());

  f.MaterialUsed = snap.MaterialUsed;
}

}  // namespace

namespace editor {

// Must be called before the edit touches the construction, since the snapshot is taken of the
// state at this moment. Redo steps are cleared because they lead on from a state the new edit
// departs from.
void RecordEdit(const level::Session& level, Construction& c) {
  c.ConstructionHistory.Undo.push_back(TakeSnapshot(level, c));
  c.ConstructionHistory.Redo.clear();
}

bool UndoEdit(level::Session& level, Construction& c) {
  TConstructionHistory& history = c.ConstructionHistory;
  // Restore resets the drag, so a step in the middle of one would lose the beam being shaped.
  if (c.DraggedBeam != nullptr || history.Undo.empty()) return false;
  // The present state goes on the other stack before Restore overwrites it. With Undo holding A, B
  // and the construction at C, an undo leaves A in Undo, C in Redo and the construction at B; a
  // redo then puts B back in Undo and returns to C.
  history.Redo.push_back(TakeSnapshot(level, c));
  // Moved into a local because pop_back destroys the stack's element while Restore still needs the
  // data.
  const TConstructionSnapshot before = std::move(history.Undo.back());
  history.Undo.pop_back();
  Restore(level, c, before);
  return true;
}

bool RedoEdit(level::Session& level, Construction& c) {
  TConstructionHistory& history = c.ConstructionHistory;
  if (c.DraggedBeam != nullptr || history.Redo.empty()) return false;
  // The mirror of UndoEdit. It pushes straight onto Undo instead of calling RecordEdit, which
  // would clear the Redo steps still to come.
  history.Undo.push_back(TakeSnapshot(level, c));
  const TConstructionSnapshot after = std::move(history.Redo.back());
  history.Redo.pop_back();
  Restore(level, c, after);
  return true;
}

}  // namespace editor
