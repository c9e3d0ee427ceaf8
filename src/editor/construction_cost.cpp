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

long double CubePrice(const TGLCube& cube, bool isDragged, bool deckOption) {
  if (cube.Tag >= ConnectorTag) return MaterialSpec[ConnectorTag].Price;
  if (cube.Tag < 0) return 0;  // not a construction cube
  const long double beam = cube.CubeHeight * MaterialSpec[cube.Tag].Price;
  if (isDragged) return deckOption ? beam * 2 : beam;
  // A deck beam is one cube at Z = 0; a side pair is two cubes that share the price.
  return cube.Position.Z == 0 ? beam * 2 : beam / 2;
}

long double ConstructionCost(const level::Session& level, const Construction& c, bool deckOption) {
  long double cost = 0;
  for (int i = 0; i < level.userworld->Count(); ++i)
    if (auto* cube = dynamic_cast<const TGLCube*>(level.userworld->Children(i)))
      cost += CubePrice(*cube, c.DraggedBeam != nullptr && cube == c.DraggedBeam, deckOption);
  return cost;
}

long double CashLeft(const level::Session& level, const Construction& c, bool deckOption) {
  return level.CurrentLevel.Budget - ConstructionCost(level, c, deckOption);
}

}  // namespace editor
