#include "editor/construction_cost.h"

#include "editor/construction.h"
#include "editor/material_spec.h"
#include "level/level_session.h"

namespace editor {

long double MaterialOfBeam(long double cubeHeight) {
  return 3 * cubeHeight;
}

bool WithinStock(long double cubeHeight, long double used, long double stock) {
  return !(MaterialOfBeam(cubeHeight) + used > stock);
}

long double PiecePrice(const Piece& piece, bool isDragged, bool deckOption) {
  if (piece.Material >= ConnectorTag) return MaterialSpec[ConnectorTag].Price;
  if (piece.Material < 0) return 0;  // not a construction piece
  const long double beam = piece.Height * MaterialSpec[piece.Material].Price;
  if (isDragged) return deckOption ? beam * 2 : beam;
  // A deck beam is one cube; a side pair is two cubes that share the price.
  return piece.IsDeck() ? beam * 2 : beam / 2;
}

long double ConstructionCost(const level::Session&, const Construction& c, bool deckOption) {
  long double cost = 0;
  for (const PieceHandle handle : c.Pieces.InOrder())
    cost += PiecePrice(*c.Pieces.Find(handle), false, deckOption);
  // The dragged beam stands after every piece.
  if (c.DraggedBeam != nullptr) cost += PiecePrice(c.Drag, true, deckOption);
  return cost;
}

long double CashLeft(const level::Session& level, const Construction& c, bool deckOption) {
  return level.CurrentLevel.Budget - ConstructionCost(level, c, deckOption);
}

}  // namespace editor
