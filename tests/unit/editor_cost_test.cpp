// Prices of construction pieces and the stock rule.
#include <gtest/gtest.h>

#include "editor/construction_cost.h"

namespace {

// A beam from (0, 0) to (1.2, 0): its cube is shortened by twice the diagonal of a connector.
constexpr float Height = 1.2f - 0.28284271f;
// PieceLayout picks the pricing rule: Deck is charged in full, while the front and back cubes of a
// side pair are each charged a quarter of that.
constexpr editor::PieceLayout Deck = editor::PieceLayout::Deck, Front = editor::PieceLayout::PairFront,
                              Back = editor::PieceLayout::PairBack;

TEST(EditorCost, PricesOfDeckBeamsSidePairsConnectorsAndTheDraggedBeam) {
  struct Case {
    const char* what;
    int tag;
    float height;
    editor::PieceLayout layout;
    bool dragged, deckOption;
    long double price;
  } cases[] = {
      {"wood deck beam", 0, Height, Deck, false, false, 28.4319},
      {"wood front cube", 0, Height, Front, false, true, 7.1080},
      {"wood back cube", 0, Height, Back, false, true, 7.1080},
      {"iron deck beam", 1, Height, Deck, false, false, 45.8579},
      {"steel deck beam", 2, Height, Deck, false, false, 91.7157},
      {"connector", 3, 0.1f, editor::PieceLayout::Connector, false, false, 5},
      {"dragged as side pair", 0, Height, Deck, true, false, 14.2159},
      {"dragged as deck beam", 0, Height, Deck, true, true, 28.4319},
  };
  for (const Case& c : cases) {
    editor::Piece piece;
    piece.Material = c.tag;
    piece.Height = c.height;
    piece.Layout = c.layout;
    EXPECT_NEAR(editor::PiecePrice(piece, c.dragged, c.deckOption), c.price, 0.0001) << c.what;
  }
}

TEST(EditorCost, StockAllowsExactlyWhatIsLeft) {
  // Three units of material per unit of height: 3 * 0.917157 = 2.7515.
  EXPECT_NEAR(editor::MaterialOfBeam(Height), 2.7515, 0.0001);
  EXPECT_TRUE(editor::WithinStock(Height, 0, 30));
  EXPECT_TRUE(editor::WithinStock(1, 27, 30));  // uses the last three units
  EXPECT_FALSE(editor::WithinStock(1, 27.001L, 30));
  // The beam is only about 0.0015 over this stock, so any tolerance in the rule has to be smaller
  // than that.
  EXPECT_FALSE(editor::WithinStock(Height, 0, 2.75L));
}

}  // namespace
