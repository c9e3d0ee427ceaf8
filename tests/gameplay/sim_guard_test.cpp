// A run never hands the engine what it cannot take, an engine failure ends the run rather than the program,
// and a language text that does not fit its pattern never costs the player the won-level dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/forms/application.h"
#include "platform/physics/ode_guard.h"
#include "sim_fixture.h"

namespace {

class SimGuard : public SimFixture {
 protected:
  // A barrel at rest on the floor, and a deck beam hanging from an anchor.
  static LevelRecord Floor() { return Level("aim 6 -5.4\nbarrel -3 -5.57 0 0\nanchor 0 0\n"); }
};

TEST_F(SimGuard, ABarrelThatLeavesTheBoxBreaksAndLeavesTheRun) {
  const struct {
    const char* what;
    void (*damage)(dBodyID);
  } cases[] = {
      {"flung far away", [](dBodyID b) { dBodySetLinearVel(b, 1e12, 0, 0); }},
      {"position not a number",
       [](dBodyID b) { dBodySetPosition(b, std::numeric_limits<dReal>::quiet_NaN(), 0, 0); }},
      {"beyond the box", [](dBodyID b) { dBodySetPosition(b, 0, 3e9, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessGame game = MakeStartedGame();
    Play(game, 0, Floor());
    DragBeam(game, 0, 0, 1.2f, 0);
    game->GLButton1ButtonClick(game->GLButton1);
    Step(game, 4);
    const std::string before = ReadFile("levels/level01.lvl");
    const TGLCoordinates shown = game->Core.Run.Barrels[0].Object->Position;
    c.damage(game->Core.Run.Barrels[0].Body->Body());
    Step(game, 3);
    EXPECT_TRUE(game->Core.Run.Simulating);
    EXPECT_FALSE(game->Core.Run.Barrels[0].Intact);
    EXPECT_EQ(game->Core.Run.Barrels[0].Object->Material.LibMaterialName, "unable");
    EXPECT_FALSE(dBodyIsEnabled(game->Core.Run.Barrels[0].Body->Body()));
    EXPECT_EQ(game->Core.Run.Barrels[0].Object->Position.X, shown.X);
    EXPECT_EQ(game->Core.Run.Barrels[0].Object->Position.Y, shown.Y);
    EXPECT_TRUE(std::isfinite(game->GLCamera4->Position.X));
    // A beam piece flung away lets go of its joints at both ends, each counted as a defect.
    dBodySetAngularVel(game->Core.Construction.ConstructionBodies[0]->Body(), 0, 0,
                       std::numeric_limits<dReal>::infinity());
    Step(game);
    EXPECT_FALSE(dBodyIsEnabled(game->Core.Construction.ConstructionBodies[0]->Body()));
    EXPECT_EQ(game->Core.Run.DefectCount, 2);
    EXPECT_EQ(ReadFile("levels/level01.lvl"), before);

    // The reset puts everything back, and the next run carries every body again.
    game->GLButton1ButtonClick(game->GLButton1);
    EXPECT_TRUE(game->Core.Run.Barrels[0].Intact);
    EXPECT_EQ(game->Core.Run.Barrels[0].Object->Material.LibMaterialName, "barrel");
    game->GLButton1ButtonClick(game->GLButton1);
    Step(game, 4);
    EXPECT_TRUE(game->Core.Run.Barrels[0].Intact);
    EXPECT_TRUE(dBodyIsEnabled(game->Core.Construction.ConstructionBodies[0]->Body()));
    EXPECT_EQ(game->Core.Run.DefectCount, 0);
  }
}

TEST_F(SimGuard, EngineWarningsReachTheErrorReportOnceAndTheRunGoesOn) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Floor());
  game->GLButton1ButtonClick(game->GLButton1);
  forms::Application().Messages.clear();
  dMessage(3, "LCP internal error, s <= 0 (s=%.4e)", -1.0);
  Step(game);
  dMessage(3, "LCP internal error, s <= 0 (s=%.4e)", -1.0);
  Step(game, 3);
  ASSERT_EQ(forms::Application().Messages.size(), 1u);
  EXPECT_EQ(forms::Application().Messages[0],
            "Error: Physics engine message 3: LCP internal error, s <= 0 (s=-1.0000e+00)");
  EXPECT_TRUE(game->Core.Run.Simulating);
}

TEST_F(SimGuard, AnEngineFailureEndsTheRunNotTheProgram) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Floor());
  game->GLButton1ButtonClick(game->GLButton1);
  Step(game, 2);
  const std::string before = ReadFile("levels/level01.lvl");
  // Gravity no level file can hold (it is refused when the level loads): the barrel's contact with the floor
  // makes the engine fail inside its step.
  // Whether the engine fails inside the step or the guard takes the spoiled barrel out first depends on the
  // contacts of that step; either way the program goes on.
  game->Core.Level.GLODEManager1.SetGravityY(std::numeric_limits<dReal>::quiet_NaN());
  try {
    Step(game, 2);
    EXPECT_FALSE(game->Core.Run.Barrels[0].Intact);
  } catch (const EPhysicsError&) {
    EXPECT_FALSE(game->Core.Run.Simulating);
    EXPECT_EQ(game->GLButton1->Caption, game->Text("SIMULATE"));
  }
  EXPECT_TRUE(std::isfinite(game->Core.Run.Barrels[0].Object->Position.Y));
  EXPECT_EQ(ReadFile("levels/level01.lvl"), before);
  // The level goes on: another run steps as before.
  game->Core.Level.GLODEManager1.SetGravityY(-9.81);
  if (game->Core.Run.Simulating) game->GLButton1ButtonClick(game->GLButton1);
  game->GLButton1ButtonClick(game->GLButton1);
  Step(game, 10);
  EXPECT_TRUE(game->Core.Run.Simulating);
  EXPECT_TRUE(game->Core.Run.Barrels[0].Intact);
}

TEST_F(SimGuard, ALevelDoneTextThatDoesNotFitItsPatternIsShownAsItStands) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Floor());
  game->LanguageTable.SetText("LEVELDONE1=Done in %s %s\r\nLEVELDONE2=Well done\r\n");
  game->GLButton1ButtonClick(game->GLButton1);
  game->WinLevel();
  EXPECT_EQ(game->GLLabel11->Caption, "Done in %s %s");
  EXPECT_EQ(game->GLLabel12->Caption, "Well done");
  EXPECT_TRUE(game->GLForm2->Visible);
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(0)).IsDone());
}

}  // namespace
