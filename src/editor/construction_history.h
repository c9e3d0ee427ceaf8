#pragma once
// Undo and redo of the editor's placements and deletions. Each step keeps the whole construction as it was
// before the edit: the pieces in the order made (their records and the cubes that show them), the
// construction points, the beam-end records, the order of the bodies and the material use. Going back
// rebuilds all of it in that order, so the construction reached is the one a player would have built without
// the undone step, down to the order the physics sees the bodies.
#include <ode/ode.h>

#include <array>
#include <cstddef>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "editor/piece_table.h"
#include "platform/scene/material.h"
#include "platform/scene/scene_types.h"

class TGLBaseSceneObject;

struct TPieceSnapshot {
  TGLCoordinates Position;
  float Roll = 0, Pitch = 0, Turn = 0;
  glm::mat3 Rotation{1.0f};
  float CubeWidth = 1, CubeHeight = 1, CubeDepth = 1;
  int Tag = 0;
  bool Visible = true;
  TGLMaterial Material;
  // The body's one box element.
  dReal BoxWidth = 0, BoxHeight = 0, BoxDepth = 0, Density = 0;
  // The piece's record; its partner as an index among the pieces.
  editor::Piece Record;
  int Partner = -1;
};

struct TPointSnapshot {
  long double X = 0, Y = 0;
  int Piece = -1;                        // the connector's index among the pieces, or -1:
  TGLBaseSceneObject* Anchor = nullptr;  // a level anchor, which lives as long as the level
};

struct TBeamEndSnapshot {
  int Beam = -1, Other = -1;  // indices among the pieces; Other -1 for an end held to the world
  std::array<float, 4> Point{};
  long double RollAngle = 0;
};

struct TConstructionSnapshot {
  std::vector<TPieceSnapshot> Pieces;  // the children of userworld in order
  std::vector<TPointSnapshot> Points;  // the points in use
  size_t PointSlots = 0;               // the arrays' lengths, which grow in blocks
  std::vector<TBeamEndSnapshot> Ends;  // the records in use
  size_t EndSlots = 0;
  std::vector<int> Bodies;  // ConstructionBodies as indices among the pieces
  std::array<long double, 3> MaterialUsed{};
};

// The steps back and the steps undone since the last edit. Unlimited within a level.
struct TConstructionHistory {
  std::vector<TConstructionSnapshot> Undo, Redo;
  void Clear() {
    Undo.clear();
    Redo.clear();
  }
};

namespace level {
struct Session;
}

namespace editor {

struct Construction;

// Keeps the construction as it is now as the step to go back to; the steps undone before are gone.
void RecordEdit(const level::Session& level, Construction& c);
// Go back one edit, or forward one undone edit. Only a finished construction steps (no beam dragged); false
// when nothing changed.
bool UndoEdit(level::Session& level, Construction& c);
bool RedoEdit(level::Session& level, Construction& c);

}  // namespace editor
