#pragma once
// Placing and deleting beams: the rules the mouse and a design file share. A drag is three calls: the press
// starts a beam at a construction point, every move while the button is held shapes and judges it, the
// release places it (with its bodies, a connector at a free end and its beam ends) or drops it.
#include <ode/ode.h>

#include <array>
#include <optional>
#include <vector>

#include "editor/beam_verdict.h"
#include "editor/construction.h"
#include "level/level_session.h"

namespace editor {

// The editable area of the building grid: grid points from Min to Max in both directions, `Step` apart.
struct GridArea {
  float Step = 0.4f;
  float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};

inline constexpr float CoarseGridStep = 0.4f, FineGridStep = 0.2f;
// Beams, connectors and the grid's picking plane lie this far in front of the level's middle plane.
inline constexpr float GridPlaneZ = 0.4f;

// The area of a level loaded while the grid step was `step`: one step in from every wall.
GridArea BuildingGrid(const LevelRecord& level, float step);
// The grid point nearest (x, y), if it lies in the area.
std::optional<std::array<float, 2>> SnapToBuildingGrid(const GridArea& area, float x, float y);

// The press at `start`: a new, not yet placeable beam of `material`. False, and nothing made, when no
// construction point is there.
bool BeginBeam(level::Session& level, Construction& c, int material, const std::array<float, 4>& start);

// What FitBeam found: the verdict, and whether the budget was judged (DragOverBudget tells that verdict,
// which the cash line shows even while the beam is refused for another reason).
struct BeamFit {
  BeamVerdict Verdict = BeamVerdict::NoLength;
  bool BudgetJudged = false;
};
// Every move while the button is held: the dragged beam shaped between `start` and `end` and judged by
// length, stock, budget (`deck` prices it) and overlap. The verdict is also kept (DragVerdict) and shown on
// the dragged cube.
BeamFit FitBeam(level::Session& level, Construction& c, const std::array<float, 4>& start,
                const std::array<float, 4>& end, bool deck);
// The release: places the dragged beam between the points it was last fitted to if it is placeable, as a
// deck beam or a side pair, with its bodies, a connector at a free end and its beam ends (an undo step is
// recorded first); else drops it. True when the construction changed.
bool CommitBeam(level::Session& level, Construction& c, bool deck);
// Frees the dragged beam, which has no beam ends, body or material use yet.
void DropDraggedBeam(Construction& c);

// The pieces a right release deletes when the pointer is over `picked` (in the order picked): each beam
// piece once, and with a cube of a side pair every other beam piece centred on the same point (its partner
// among them), so the whole pair goes.
std::vector<PieceHandle> PiecesToDelete(const Construction& c, const std::vector<PieceHandle>& picked);
// The pointer is over `picked`: the pieces a right release would delete become the highlighted ones.
void HighlightForDeletion(Construction& c, const std::vector<PieceHandle>& picked);
// The right release: deletes the highlighted pieces, their beam ends and the connectors no beam holds any
// more. True when the construction changed.
bool DeleteHighlighted(level::Session& level, Construction& c);
// Deletes one beam piece with its side-pair partner, as a right release over it does.
bool DeletePiece(level::Session& level, Construction& c, PieceHandle piece);

// A beam piece's shape between two points (a deck beam's; a side pair's cubes change depth and place), and
// the cube that shows a piece placed and sized as it.
void ShapeBeam(Piece& piece, const std::array<float, 4>& start, const std::array<float, 4>& end);
void ShowPiece(const Piece& piece, TGLCube& cube);

// A disabled body with one box element for the piece's cube, appended to ConstructionBodies (undo and redo
// rebuild with it).
TGLODEDynamic* GiveBody(level::Session& level, Construction& c, TGLBaseSceneObject* object, dReal width,
                        dReal height, dReal depth, dReal density);

}  // namespace editor
