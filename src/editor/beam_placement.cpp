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

// A deck is one cube 0.8 deep, a side pair two cubes 0.05 deep. At a fifth of the density the deck
// weighs 0.8 * 0.2 = 0.16 against the pair's 0.1, for the same material and length.
constexpr long double DeckDensityFactor = 0.2L;

void FreeBody(editor::Construction& c, TGLBaseSceneObject* object) {
  if (auto* body = object->GetBehaviour<TGLODEDynamic>()) {
    // The body leaves the table before it is freed, so the table never holds a dangling pointer.
    std::erase(c.ConstructionBodies, body);
    object->FreeBehaviour(body);
  }
  object->Behaviours.clear();
}

// The connector piece, its point, body and cube go (connectors are never highlighted or dragged).
void RemoveConnector(editor::Construction& c, editor::PieceHandle connector) {
  const editor::Piece* piece = c.Pieces.Find(connector);
  if (piece == nullptr) return;
  for (int i = 0; i < c.PointCount; ++i) {
    if (c.Points[i].Connector != connector) continue;
    // The last entry fills the gap, which keeps the first PointCount entries in use without holes.
    // Indexes of points held across this call may therefore be out of date.
    c.Points[i] = c.Points[c.PointCount - 1];
    c.Points[c.PointCount - 1] = TPointEntry{};
    --c.PointCount;
    break;
  }
  // Taken out first, because the piece record is gone after Remove.
  TGLCube* cube = piece->Cube;
  c.Pieces.Remove(connector);
  FreeBody(c, cube);
  cube->Free();
}

}  // namespace

namespace editor {

// Keeps points one step away from the level's edges: a width of 10 with a step of 0.5 allows X
// from -4.5 to 4.5.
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

// The bounds are tested after snapping, so a point slightly outside can still be accepted: with a
// step of 0.5 and a limit of 4.5, 4.7 snaps to 4.5 and passes, while 4.8 snaps to 5 and is
// refused.
std::optional<std::array<float, 2>> SnapToBuildingGrid(const GridArea& area, float x, float y) {
  const float sx = SnapToGrid(x, area.Step);
  const float sy = SnapToGrid(y, area.Step);
  if (sx < area.MinX || sx > area.MaxX || sy < area.MinY || sy > area.MaxY) return std::nullopt;
  return std::array<float, 2>{sx, sy};
}

// The simulation switches the body on at the start of a run.
TGLODEDynamic* GiveBody(level::Session& level, Construction& c, TGLBaseSceneObject* object, dReal width,
                        dReal height, dReal depth, dReal density) {
  auto* body = object->AddNewBehaviour<TGLODEDynamic>();
  body->SetEnabled(false);
  body->SetManager(&level.GLODEManager1);
  body->AddBox(width, height, depth, density);
  // The mass is calculated from the body's elements, so the box must be added before this.
  body->SetMass(body->CalculateMass());
  c.ConstructionBodies.push_back(body);
  return body;
}

// Returns false and changes nothing when no point lies at the start. Any earlier drag must have
// been ended, since DraggedBeam is overwritten. The cube stays hidden until FitBeam first gives it
// a shape.
bool BeginBeam(level::Session& level, Construction& c, int material, const std::array<float, 4>& start) {
  if (c.FindPoint(start[0], start[1]) < 0) return false;
  auto* beam = level.userworld->AddNewChild<TGLCube>();
  beam->Visible = false;
  beam->Tag = material;
  beam->Material.MaterialLibrary = level.Materials;
  beam->Material.LibMaterialName = UnableMaterial;
  c.DraggedBeam = beam;
  // Not shaped yet: the size of a new cube, priced as such until the first move.
  c.Drag = Piece{};
  c.Drag.Material = material;
  c.Drag.Start = c.Drag.End = start;
  c.Drag.Width = beam->CubeWidth;
  c.Drag.Height = beam->CubeHeight;
  c.Drag.Depth = beam->CubeDepth;
  c.Drag.Cube = beam;
  // A release without any move finds this verdict, and CommitBeam then drops the beam.
  c.DragVerdict = BeamVerdict::NoLength;
  return true;
}

void DropDraggedBeam(Construction& c) {
  if (TGLCube* cube = c.DraggedBeam) cube->Free();
  c.DraggedBeam = nullptr;
  c.Drag = Piece{};
  c.DragVerdict = BeamVerdict::NoLength;
  // However a drag ends, an over-budget verdict does not outlive it.
  c.DragOverBudget = false;
}

// Relies on the verdict and shape left by the last FitBeam and does not judge the beam again.
// False means that there was no drag or that the beam was dropped.
bool CommitBeam(level::Session& level, Construction& c, bool deck) {
  TGLCube* beam = c.DraggedBeam;
  if (beam == nullptr) return false;
  c.DragOverBudget = false;
  const std::array<float, 4> start = c.Drag.Start, end = c.Drag.End;
  // Both looked up before anything is added.
  const int startIndex = c.FindPoint(start[0], start[1]);
  int endIndex = c.FindPoint(end[0], end[1]);
  // A start point removed during the drag (a right release deleted its connector) drops the beam like an
  // unplaceable one: its first end would have nothing to hold it.
  if (c.DragVerdict != BeamVerdict::Placeable || startIndex < 0) {
    DropDraggedBeam(c);
    return false;
  }
  // Recorded once the beam is certain to be placed, so a refused one leaves no edit, and before
  // the tables change.
  RecordEdit(level, c);
  const int tag = c.Drag.Material;
  // Added once even for a side pair; DeleteHighlighted gives it back once as well.
  c.MaterialUsed[tag] += MaterialOfBeam(c.Drag.Height);

  Piece front = c.Drag;
  front.Cube = beam;
  front.Layout = deck ? PieceLayout::Deck : PieceLayout::PairFront;
  Piece back;
  // A pair turns the dragged cube into the front side at Z 0.4 and adds a twin at -0.4; a deck
  // keeps the single deep cube in the middle.
  if (!deck) {
    front.Depth = 0.05f;
    front.Z = 0.4f;
    beam->CubeDepth = front.Depth;
    beam->Position.Z = front.Z;
    back = front;
    back.Layout = PieceLayout::PairBack;
    back.Z = -0.4f;
    back.Cube = level.userworld->AddNewChild<TGLCube>();
    back.Cube->Visible = false;
    back.Cube->Tag = tag;
    back.Cube->Material.MaterialLibrary = level.Materials;
    back.Cube->Material.LibMaterialName = BeamMaterialName(tag);
    ShowPiece(back, *back.Cube);
  }
  const long double density = MaterialSpec[tag].Density * (deck ? DeckDensityFactor : 1);
  Piece* made[2] = {&front, deck ? nullptr : &back};
  for (Piece* piece : made)
    if (piece != nullptr)
      piece->Body = GiveBody(level, c, piece->Cube, piece->Width, piece->Height, piece->Depth,
                             static_cast<dReal>(density));
  const PieceHandle frontHandle = c.Pieces.Add(front);
  PieceHandle backHandle;
  if (!deck) {
    backHandle = c.Pieces.Add(back);
    // Each side needs the other's handle, which exists only after both have been added.
    c.Pieces.Find(frontHandle)->Partner = backHandle;
    c.Pieces.Find(backHandle)->Partner = frontHandle;
  }

  // An end on an existing point shares it; only an end in open space gets a connector of its own.
  if (endIndex == -1) {
    Piece connector;
    connector.Material = ConnectorTag;
    connector.Layout = PieceLayout::Connector;
    connector.Start = connector.End = end;
    connector.X = end[0];
    connector.Y = end[1];
    connector.Width = 0.1f;
    connector.Height = 0.1f;
    connector.Depth = 0.8f;
    connector.Roll = 0;
    connector.Cube = level.userworld->AddNewChild<TGLCube>();
    connector.Cube->Position.SetPoint(connector.X, connector.Y, connector.Z);
    connector.Cube->CubeWidth = connector.Width;
    connector.Cube->CubeHeight = connector.Height;
    connector.Cube->CubeDepth = connector.Depth;
    connector.Cube->Tag = ConnectorTag;
    connector.Cube->Material.MaterialLibrary = level.Materials;
    connector.Cube->Material.LibMaterialName = "con";
    connector.Cube->Visible = true;
    // Smaller than the cube, so neighbouring connectors and beams do not jam against each other.
    connector.Body = GiveBody(level, c, connector.Cube, 0.05, 0.05, 0.8,
                              static_cast<dReal>(MaterialSpec[ConnectorTag].Density));
    const PieceHandle handle = c.Pieces.Add(connector);
    c.AddPoint(connector.Cube, end[0], end[1], handle);
    // The new point is the last one, and startIndex still stands because no point was removed.
    endIndex = c.PointCount - 1;
  }

  // Each cube is tied at both ends, so a side pair takes four entries and a deck two; a deck's
  // back handle is not valid and is skipped.
  for (const PieceHandle piece : {frontHandle, backHandle}) {
    if (!piece.Valid()) continue;
    c.AppendBeamEnd(piece, c.Points[startIndex].Connector, start);
    c.AppendBeamEnd(piece, c.Points[endIndex].Connector, end);
  }
  // Cleared without freeing the cube, which now belongs to the front piece.
  c.DraggedBeam = nullptr;
  c.Drag = Piece{};
  c.DragVerdict = BeamVerdict::NoLength;
  return true;
}

// Drops stale handles, non-beams and duplicates from the pick, then adds the other side of each
// picked pair, so that no half of a pair is left standing.
std::vector<PieceHandle> PiecesToDelete(const Construction& c, const std::vector<PieceHandle>& picked) {
  std::vector<PieceHandle> taken;
  for (const PieceHandle handle : picked) {
    const Piece* piece = c.Pieces.Find(handle);
    if (piece != nullptr && piece->IsBeam() && std::find(taken.begin(), taken.end(), handle) == taken.end())
      taken.push_back(handle);
  }
  // Fixed here because taken grows below, and the pieces added there must not be expanded in turn.
  const size_t pickedCount = taken.size();
  std::vector<PieceHandle> chosen;
  for (size_t i = 0; i < pickedCount; ++i) {
    chosen.push_back(taken[i]);
    const Piece& piece = *c.Pieces.Find(taken[i]);
    if (!piece.InPair()) continue;
    // The other side is found by its centre, equal within 0.01 on both axes, and not through
    // Partner.
    for (const PieceHandle other : c.Pieces.InOrder()) {
      const Piece& candidate = *c.Pieces.Find(other);
      if (!candidate.IsBeam() || std::find(taken.begin(), taken.end(), other) != taken.end() ||
          !SameValue(candidate.X, piece.X) || !SameValue(candidate.Y, piece.Y))
        continue;
      taken.push_back(other);
      chosen.push_back(other);
    }
  }
  return chosen;
}

void HighlightForDeletion(Construction& c, const std::vector<PieceHandle>& picked) {
  c.Highlighted = PiecesToDelete(c, picked);
}

bool DeleteHighlighted(level::Session& level, Construction& c) {
  if (c.Highlighted.empty()) return false;
  RecordEdit(level, c);
  for (const PieceHandle handle : c.Highlighted) {
    const Piece* piece = c.Pieces.Find(handle);
    if (piece == nullptr || !piece->IsBeam()) continue;
    // The last entry moves into the removed place, so i stays where it is: removing entry 1 of 4
    // brings entry 3 there, and it must be checked too.
    for (int i = 0; i < c.BeamEndCount;) {
      if (c.BeamEnds[i].Beam != handle) {
        ++i;
        continue;
      }
      // Copied before the entry is overwritten.
      const PieceHandle other = c.BeamEnds[i].Other;
      const int last = c.BeamEndCount - 1;
      c.BeamEnds[i] = c.BeamEnds[last];
      c.BeamEnds[last] = TBeamEnd{};
      c.BeamEndCount = last;
      if (!other.Valid()) continue;
      // A connector goes with the last beam end that refers to it. When a pair is deleted, the
      // ends of the second cube hold its connectors until that cube's turn.
      const bool stillUsed = std::any_of(c.BeamEnds.begin(), c.BeamEnds.begin() + c.BeamEndCount,
                                         [other](const TBeamEnd& end) { return end.Other == other; });
      if (!stillUsed) RemoveConnector(c, other);
    }
    TGLCube* cube = piece->Cube;
    // Only deck and front cubes give material back: a side pair was counted once.
    if (piece->Layout != PieceLayout::PairBack)
      c.MaterialUsed[piece->Material] -= MaterialOfBeam(piece->Height);
    // The record goes first, then the body, and last the cube that carried it.
    c.Pieces.Remove(handle);
    FreeBody(c, cube);
    cube->Free();
  }
  c.Highlighted.clear();
  return true;
}

// Goes through the highlight, so the other side of a pair is deleted too; whatever was highlighted
// before is replaced.
bool DeletePiece(level::Session& level, Construction& c, PieceHandle piece) {
  HighlightForDeletion(c, {piece});
  return DeleteHighlighted(level, c);
}

}  // namespace editor
