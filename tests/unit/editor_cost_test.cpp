// Prices of construction cubes and the stock rule.
#include <gtest/gtest.h>

#include "editor/construction_cost.h"
#include "platform/scene/scene_object.h"

namespace {

// A beam from (0, 0) to (1.2, 0): its cube is shortened by twice the diagonal of a connector.
constexpr float Height = 1.2f - 0.28284271f;

TEST(EditorCost, PricesOfDeckBeamsSidePairsConnectorsAndTheDraggedBeam) {
  struct Case {
    const char* what;
    int tag;
    float height, z;
    bool dragged, deckOption;
    long double price;
  } cases[] = {
      {"wood deck beam", 0, Height, 0, false, false, 28.4319},
      {"wood front cube", 0, Height, 0.4f, false, true, 7.1080},
      {"wood back cube", 0, Height, -0.4f, false, true, 7.1080},
      {"iron deck beam", 1, Height, 0, false, false, 45.8579},
      {"steel deck beam", 2, Height, 0, false, false, 91.7157},
      {"connector", 3, 0.1f, 0, false, false, 5},
      {"dragged as side pair", 0, Height, 0, true, false, 14.2159},
      {"dragged as deck beam", 0, Height, 0, true, true, 28.4319},
  };
  for (const Case& c : cases) {
    TGLCube cube;
    cube.Tag = c.tag;
    cube.CubeHeight = c.height;
    cube.Position.Z = c.z;
    EXPECT_NEAR(editor::CubePrice(cube, c.dragged, c.deckOption), c.price, 0.0001) << c.what;
  }
}

TEST(EditorCost, StockAllowsExactlyWhatIsLeft) {
  EXPECT_NEAR(editor::MaterialOfBeam(Height), 2.7515, 0.0001);
  EXPECT_TRUE(editor::WithinStock(Height, 0, 30));
  EXPECT_TRUE(editor::WithinStock(1, 27, 30));  // uses the last three units
  EXPECT_FALSE(editor::WithinStock(1, 27.001L, 30));
  EXPECT_FALSE(editor::WithinStock(Height, 0, 2.75L));
}

}  // namespace
