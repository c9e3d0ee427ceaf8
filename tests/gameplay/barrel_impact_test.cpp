// A barrel meets every deck and board it lands on, however fast it comes: a deck beam is thinner (0.05) than
// the way a barrel covers in one step at the speeds the levels produce, so a barrel that is not met in the
// step it comes in passes through a deck that holds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "sim_fixture.h"

namespace {

constexpr double StepSeconds = 0.025;
const double BarrelMass = 7 * M_PI * 0.2 * 0.2 * 0.5;  // density 7, radius 0.2, length 0.5

class BarrelImpact : public SimFixture {
 protected:
  // A barrel `gap` above a deck beam from (-0.4, 0) to (0.8, 0), pushed so that it leaves at `speed` towards
  // the deck, `degrees` below the horizontal, to the right.
  HeadlessGame Drop(int material, double speed, double degrees, double gap) {
    const double radians = degrees * M_PI / 180;
    // The push acts for the first step: force = mass * speed / step.
    const double pushX = BarrelMass * speed * std::cos(radians) / StepSeconds;
    const double pushY = -BarrelMass * speed * std::sin(radians) / StepSeconds;
    char barrel[120];
    std::snprintf(barrel, sizeof barrel, "barrel %.4f %.4f %.6f %.6f\n", 0.2 - 0.3 * std::cos(radians),
                  0.025 + 0.2 + gap, pushX, pushY);
    HeadlessGame game = MakeStartedGame();
    Play(game, 0, Level(std::string("aim 6 -4\nanchor -0.4 0\nanchor 0.8 0\n") + barrel));
    DragBeam(game, -0.4f, 0, 0.8f, 0, material, true);
    EXPECT_EQ(game->Core.Construction.BeamEndCount, 2) << "the deck is not built";
    return game;
  }
};

// How far the barrel's centre stands off the deck's middle plane, towards where it came from; while the
// barrel is over the deck this never drops below zero.
double AboveDeck(const HeadlessGame& game, double& along) {
  const dBodyID deck = game->Core.Construction.ConstructionBodies.front()->Body();
  const dBodyID barrel = game->Core.Run.Barrels.front().Body->Body();
  const dReal* at = dBodyGetPosition(barrel);
  const dReal* middle = dBodyGetPosition(deck);
  const dReal* r = dBodyGetRotation(deck);
  const double offset[3] = {at[0] - middle[0], at[1] - middle[1], at[2] - middle[2]};
  // The deck's thickness runs along its local x, its length along its local y.
  along = offset[0] * r[1] + offset[1] * r[5] + offset[2] * r[9];
  const double across = offset[0] * r[0] + offset[1] * r[4] + offset[2] * r[8];
  return r[4] >= 0 ? across : -across;  // the side the normal's upward half points to
}

TEST_F(BarrelImpact, BarrelsNeverPassThroughADeck) {
  const char* materials[] = {"wood", "iron"};
  for (const int material : {0, 1})
    for (const double speed : {3.0, 5.0, 8.0})
      for (const double degrees : {90.0, 30.0})
        for (const double gap : {0.01, 0.04, 0.07}) {
          SCOPED_TRACE(std::string(materials[material]) + " deck, " + std::to_string(speed) + " units/s at " +
                       std::to_string(degrees) + " degrees from " + std::to_string(gap) + " above");
          HeadlessGame game = Drop(material, speed, degrees, gap);
          if (game->Core.Construction.BeamEndCount != 2) continue;
          game->GLButton1ButtonClick(game->GLButton1);
          ASSERT_TRUE(game->Core.Run.Simulating);
          double lowest = 1;
          for (int step = 0; step < 30; ++step) {
            Step(game);
            double along = 0;
            const double above = AboveDeck(game, along);
            // Over the deck, the ends of the beam left aside (a barrel may roll off them).
            if (std::fabs(along) < 0.4) lowest = std::min(lowest, above);
          }
          EXPECT_GT(lowest, 0) << "the barrel's centre went through the deck";
        }
}

// The level's own boards are as thin as a deck beam and are met the same way.
TEST_F(BarrelImpact, BarrelsNeverPassThroughABoard) {
  for (const double speed : {3.0, 5.0, 8.0})
    for (const double gap : {0.01, 0.04, 0.07}) {
      SCOPED_TRACE(std::to_string(speed) + " units/s from " + std::to_string(gap) + " above");
      const double push = -BarrelMass * speed / StepSeconds;
      char objects[160];
      std::snprintf(objects, sizeof objects, "aim 6 -4\nboard 0.2 0 1.2 90\nbarrel 0.2 %.4f 0 %.6f\n",
                    0.025 + 0.2 + gap, push);
      HeadlessGame game = MakeStartedGame();
      Play(game, 0, Level(objects));
      game->GLButton1ButtonClick(game->GLButton1);
      ASSERT_TRUE(game->Core.Run.Simulating);
      double lowest = 1;
      for (int step = 0; step < 30; ++step) {
        Step(game);
        lowest = std::min(
            lowest, static_cast<double>(dBodyGetPosition(game->Core.Run.Barrels.front().Body->Body())[1]));
      }
      EXPECT_GT(lowest, 0) << "the barrel's centre went through the board";
    }
}

}  // namespace
