// The beam geometry rules: directions, angle folding, grid snapping and the same-line overlap test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "editor/beam_geometry.h"

namespace {

using editor::BeamLine;

constexpr long double Pi = std::numbers::pi_v<long double>;

// Only x and y vary in these tests; the depth of 0.4 and the fourth component are the same for
// every point.
ScenePoint P(float x, float y) {
  return {x, y, 0.4f, 0};
}

// The roll angle a beam cube gets between two points.
long double Roll(ScenePoint a, ScenePoint b) {
  // The result is deliberately left unfolded and follows the drag direction: the direction (1, -1)
  // is 315 degrees and gives a roll of 405. Code that compares lines has to fold it first.
  return editor::DirectionAngle(a, b) * 180 / Pi + 90;
}

// The cube a beam between two points becomes: centre, roll angle and the shortened height.
BeamLine Beam(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  // The height is the distance less the shortening at the ends, so a 1.2 long beam gets a cube of
  // 0.9172 that stops 0.1414 short of either end point.
  return {(x0 + x1) / 2, (y0 + y1) / 2, static_cast<float>(Roll(P(x0, y0), P(x1, y1))),
          static_cast<float>(length - 0.28284271247461900976L)};
}

// Angles run counterclockwise from the positive x axis and stay non-negative, so a downward
// direction is 3 * Pi / 2 and not -Pi / 2.
TEST(EditorGeometry, DirectionsAndRollAngles) {
  struct Case {
    ScenePoint from, to;
    long double angle, roll;
  } cases[] = {
      {P(0, 0), P(1, 0), 0, 90},
      {P(0, 0), P(0.4f, 0.4f), Pi / 4, 135},
      {P(0.4f, 0.4f), P(0, 0), 5 * Pi / 4, 315},
      {P(0, 0), P(0, 0.8f), Pi / 2, 180},
      {P(0, 0.8f), P(0, 0), 3 * Pi / 2, 360},
      {P(0, 0), P(-1, 0), Pi, 270},
      {P(0, 0), P(1, -1), 7 * Pi / 4, 405},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(editor::DirectionAngle(c.from, c.to), c.angle, 1e-6) << c.from[0] << "," << c.from[1];
    EXPECT_NEAR(Roll(c.from, c.to), c.roll, 1e-4);
  }
  // Opposite directions fold onto one line direction.
  EXPECT_NEAR(editor::ReduceTo180(Roll(P(0, 0), P(0.4f, 0.4f))), 135, 1e-4);
  EXPECT_NEAR(editor::ReduceTo180(Roll(P(0.4f, 0.4f), P(0, 0))), 135, 1e-4);
}

TEST(EditorGeometry, ABeamsRollIsTheSameBitsForBothDragDirections) {
  // Leftmost point first, the lower one of two above each other: left-to-right drags keep the angle they
  // always had.
  struct Case {
    // A roll of 0 means that no literal value is given for the pair; it is then checked only
    // against Roll() in the canonical direction.
    ScenePoint a, b;
    float roll;
  } cases[] = {
      {P(0, 0), P(1.2f, 0), 90},           {P(-1.6f, 0.8f), P(-0.4f, 0), 416.309933f},
      {P(0, 0), P(0.4f, 0.4f), 135},       {P(0.2f, -0.6f), P(0.2f, 1.8f), 180},
      {P(-7.6f, 5.2f), P(-6.4f, 5.6f), 0}, {P(3.4f, -2.2f), P(2.6f, -1.0f), 0},
  };
  for (const Case& c : cases) {
    const float forward = editor::BeamRollAngle(c.a, c.b), backward = editor::BeamRollAngle(c.b, c.a);
    // Comparing the bytes is stricter than ==, which would take 0 and -0 as equal.
    EXPECT_EQ(std::memcmp(&forward, &backward, sizeof forward), 0) << c.a[0] << "," << c.a[1];
    // This repeats the ordering rule independently of BeamRollAngle: the smaller x comes first,
    // and on equal x the smaller y. In the last case 3.4 is right of 2.6, so the expected roll is
    // taken from b to a.
    const bool leftToRight = c.a[0] < c.b[0] || (c.a[0] == c.b[0] && c.a[1] < c.b[1]);
    EXPECT_EQ(forward, static_cast<float>(leftToRight ? Roll(c.a, c.b) : Roll(c.b, c.a)));
    if (c.roll != 0) {
      EXPECT_NEAR(forward, c.roll, 1e-4);
    }
  }
}

// The range is 0 up to but not including 180, so 180, 360, 540 and -180 all become 0. Negative
// angles are lifted into it: -45 + 180 = 135.
TEST(EditorGeometry, ReduceTo180FoldsIntoHalfOpenRange) {
  const long double cases[][2] = {{0, 0},     {90, 90},         {180, 0}, {360, 0}, {315, 135},
                                  {-45, 135}, {179.5L, 179.5L}, {540, 0}, {-180, 0}};
  for (const auto& c : cases) EXPECT_EQ(editor::ReduceTo180(c[0]), c[1]) << c[0];
}

TEST(EditorGeometry, SameValueIsStrictWithinOneHundredth) {
  EXPECT_TRUE(editor::SameValue(1.0L, 1.0L));
  EXPECT_TRUE(editor::SameValue(1.0L, 1.0099L));
  EXPECT_FALSE(editor::SameValue(1.0L, 1.0101L));
  EXPECT_FALSE(editor::SameValue(1.0L, 0.9899L));
}

// Ties go to the even multiple and not away from zero: 0.5 on the 0.2 grid is 2.5 steps and snaps
// to 0.4, while 0.3 is 1.5 steps and snaps to 0.4 as well.
TEST(EditorGeometry, SnapRoundsHalfwayToTheEvenMultiple) {
  const float cases[][3] = {
      // value, step, snapped
      {0.19f, 0.4f, 0},   {0.21f, 0.4f, 0.4f}, {0.6f, 0.4f, 0.8f},    // 1.5 steps -> 2
      {1.0f, 0.4f, 0.8f}, {-0.2f, 0.4f, 0},    {-0.6f, 0.4f, -0.8f},  // 2.5 -> 2, -0.5 -> 0, -1.5 -> -2
      {0.3f, 0.2f, 0.4f}, {0.5f, 0.2f, 0.4f},  {7.59f, 0.4f, 7.6f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(editor::SnapToGrid(c[0], c[1]), c[2]) << c[0] << " / " << c[1];
}

// The shortened cubes are what is compared. Level beams 0 to 1.2 and 0.8 to 2.0 share 0.4, of
// which 0.1172 is left after the shortening, so they overlap; end to end leaves a gap of 0.2828.
// The reversed segment has a roll of 270 against 90, so the test must not depend on the drag
// direction. In the last case neither end of the long beam lies within the short one.
TEST(EditorGeometry, OverlapOnTheCoarseGrid) {
  const BeamLine level = Beam(0, 0, 1.2f, 0);
  const BeamLine upright = Beam(0, 0, 0, 1.2f);
  const BeamLine diagonal = Beam(0, 0, 0.8f, 0.8f);
  struct Case {
    const char* what;
    BeamLine other, self;
    bool overlap;
  } cases[] = {
      {"one step over a level beam", level, Beam(0.8f, 0, 2.0f, 0), true},
      {"same segment reversed", level, Beam(1.2f, 0, 0, 0), true},
      {"end to end", level, Beam(1.2f, 0, 2.4f, 0), false},
      {"parallel one step up", level, Beam(0, 0.4f, 1.2f, 0.4f), false},
      {"one step over an upright beam", upright, Beam(0, 0.8f, 0, 2.0f), true},
      {"upright end to end", upright, Beam(0, 1.2f, 0, 2.4f), false},
      {"upright beside", upright, Beam(0.4f, 0, 0.4f, 1.2f), false},
      {"diagonal one step over", diagonal, Beam(0.4f, 0.4f, 1.2f, 1.2f), true},
      {"diagonal end to end", diagonal, Beam(0.8f, 0.8f, 1.6f, 1.6f), false},
      {"diagonal parallel", diagonal, Beam(0.4f, 0, 1.2f, 0.8f), false},
      {"short beam inside a long one", Beam(0, 0, 2.0f, 0), Beam(0.8f, 0, 1.2f, 0), true},
  };
  for (const Case& c : cases) EXPECT_EQ(editor::BeamsOverlap(c.other, c.self), c.overlap) << c.what;
}

TEST(EditorGeometry, OverlapOnTheFineGrid) {
  // On the 0.2 grid an overlap of one step stays below the 0.28 the cubes are shortened by.
  const BeamLine level = Beam(0, 0, 1.2f, 0);
  // The beams share 0.2, less than the shortening, so their cubes are still 0.0828 apart. The next
  // line shares two fine steps, 0.4, and is an overlap.
  EXPECT_FALSE(editor::BeamsOverlap(level, Beam(1.0f, 0, 2.2f, 0)));
  EXPECT_TRUE(editor::BeamsOverlap(level, Beam(0.8f, 0, 2.0f, 0)));
  const BeamLine upright = Beam(0, 0, 0, 1.2f);
  EXPECT_FALSE(editor::BeamsOverlap(upright, Beam(0, 1.0f, 0, 2.2f)));
  EXPECT_TRUE(editor::BeamsOverlap(upright, Beam(0, 0.8f, 0, 2.0f)));
  const BeamLine diagonal = Beam(0, 0, 0.8f, 0.8f);
  // Measured along the diagonal the shared part is 0.5657, which leaves 0.2828 after the
  // shortening.
  EXPECT_TRUE(editor::BeamsOverlap(diagonal, Beam(0.4f, 0.4f, 1.2f, 1.2f)));
}

}  // namespace
