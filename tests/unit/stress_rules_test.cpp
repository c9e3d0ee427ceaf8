// The load rules of a run: a piece's strength and which of its joints gives way.
#include "sim/stress_rules.h"

#include <gtest/gtest.h>

#include "editor/material_spec.h"

namespace {

// Only the distance of the second argument from zero may count, since 0.4 and -0.4 must give the
// same plain strength. 0.05 still has to pass as zero and get the doubled value, so an exact
// comparison with 0 would fail here.
TEST(StressRules, DeckPiecesAreTwiceAsStrongAsSidePieces) {
  for (const int tag : {WoodTag, IronTag, SteelTag}) {
    const long double side = MaterialSpec[tag].Strength;
    EXPECT_EQ(sim::PieceStrength(tag, 0.4f), side) << tag;
    EXPECT_EQ(sim::PieceStrength(tag, -0.4f), side) << tag;
    EXPECT_EQ(sim::PieceStrength(tag, 0), 2 * side) << tag;
    EXPECT_EQ(sim::PieceStrength(tag, 0.05f), 2 * side) << "a deck beam wobbling in depth, " << tag;
  }
}

// The average must be strictly above the strength: 190 and 0 average 95 and hold, 150 and 60
// average 105 and break at the larger force. With one end left its force is still divided by two,
// so 200 holds at 100 while 210 gives 105 and breaks.
TEST(StressRules, TheMoreLoadedJointBreaksOnceTheAverageExceedsTheStrength) {
  struct Case {
    const char* what;
    double first, second;
    int ends;
    long double strength;
    int breaking;
  } cases[] = {
      {"within the strength", 90, 100, 2, 100, -1},
      {"average exactly the strength", 100, 100, 2, 100, -1},
      {"one end far over, average within", 190, 0, 2, 100, -1},
      {"first end more loaded", 150, 60, 2, 100, 0},
      {"second end more loaded", 60, 150, 2, 100, 1},
      {"a tie: the second end", 120, 120, 2, 100, 1},
      {"the only end left, its force halved in the average", 210, 0, 1, 100, 0},
      {"the only end left, within", 200, 0, 1, 100, -1},
      {"no end holds any more", 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    sim::PieceLoads loads;
    loads.Force[0] = c.first;
    loads.Force[1] = c.second;
    loads.Ends = c.ends;
    EXPECT_EQ(sim::BreakingEnd(loads, c.strength), c.breaking) << c.what;
  }
}

// Green does not fall in a straight line: at 0.75, halfway from yellow to red, it is 0.25 and not
// 0.5. Ratios above 1 stay at pure red.
TEST(StressRules, LoadColourRunsFromGreenThroughYellowToRed) {
  struct Case {
    long double ratio;
    float red, green;
  } cases[] = {{0, 0, 1}, {0.25L, 0.5f, 1}, {0.5L, 1, 1}, {0.75L, 1, 0.25f}, {1, 1, 0}, {1.5L, 1, 0}};
  for (const Case& c : cases) {
    const sim::LoadColour colour = sim::LoadColourOf(c.ratio);
    EXPECT_FLOAT_EQ(colour.Red, c.red) << static_cast<double>(c.ratio);
    EXPECT_FLOAT_EQ(colour.Green, c.green) << static_cast<double>(c.ratio);
  }
}

}  // namespace
