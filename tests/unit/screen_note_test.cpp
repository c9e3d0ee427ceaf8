// A note over a scene object slides inside the screen at every edge instead of being cut.
#include "sim/screen_note.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ScreenNote, StaysWholeOnTheScreenWhereverItsAnchorLies) {
  // A 120 x 14 text, centred on x with its bottom at y, on a 1024 x 768 screen with a 4-pixel margin.
  struct Case {
    const char* where;
    glm::vec2 anchor, expected;
  } cases[] = {
      {"inside: unmoved", {500, 300}, {500, 300}},
      {"past the right edge", {1010, 300}, {1024 - 4 - 60, 300}},
      {"past the left edge", {-30, 300}, {4 + 60, 300}},
      {"above the top", {500, 5}, {500, 4 + 14}},
      {"below the bottom", {500, 900}, {500, 768 - 4}},
      {"off a corner", {2000, -2000}, {1024 - 4 - 60, 4 + 14}},
      {"not a number", {std::numeric_limits<float>::quiet_NaN(), 300}, {512, 300}},
  };
  for (const Case& c : cases) {
    const glm::vec2 at = sim::NoteAnchorOnScreen(c.anchor, 120, 14, 1024, 768);
    EXPECT_FLOAT_EQ(at.x, c.expected.x) << c.where;
    EXPECT_FLOAT_EQ(at.y, c.expected.y) << c.where;
  }
  // Wider than the screen: centred on it.
  EXPECT_FLOAT_EQ(sim::NoteAnchorOnScreen({900, 300}, 2000, 14, 1024, 768).x, 512);
}

}  // namespace
