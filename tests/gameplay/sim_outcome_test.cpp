// Judging the barrels and the end of a level: arrival, breaking, the won level and the last level.
#include <gtest/gtest.h>

#include "level/progress.h"
#include "platform/forms/application.h"
#include "score/form2.h"
#include "shell/text_format.h"
#include "sim/simulation_phases.h"
#include "sim_fixture.h"

namespace {

class SimOutcome : public SimFixture {
 protected:
  // A board ramp from (-4, -5) down to the floor at (-1, -5.78); the barrel starts near its top with a small
  // push, and the goal square lies on the floor after the ramp's foot.
  static LevelRecord Ramp() {
    return Level("aim 1 -5.4\n" + Board(-4, -5, -1, -5.78) + BarrelOnBoard(-4, -5, -1, -5.78, 0.3, 20));
  }

  // Runs until the run ends (a win resets it) or the steps run out; the number of calls made.
  int RunUntilWon(HeadlessGame& game, int limit) {
    for (int i = 1; i <= limit; ++i) {
      Step(game);
      if (!game->Simulating) return i;
    }
    return -1;
  }
};

TEST_F(SimOutcome, BarrelRollingIntoTheGoalWinsTheLevel) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Ramp());
  Step(game, 40);  // some building time
  game->GLButton1ButtonClick(game->GLButton1);
  ASSERT_TRUE(game->Simulating);

  ASSERT_GT(RunUntilWon(game, 400), 0) << "the barrel never arrived";
  const long double time = game->CurrentLevel.Time;
  EXPECT_NEAR(static_cast<double>(time), 1.0, 1e-9);

  // Saved as done, with its building time; the next level unlocked.
  const LevelRecord saved = ReadLevelFile(LevelPath(0));
  EXPECT_TRUE(saved.IsDone());
  EXPECT_TRUE(saved.Time.SameBytes(game->CurrentLevel.Time));
  EXPECT_FALSE(ReadLevelFile(LevelPath(1)).IsLocked());

  // Back in building mode, everything restored, the dialog offering the menu.
  EXPECT_FALSE(game->Simulating);
  EXPECT_EQ(game->GLButton1->Caption, game->Text("SIMULATE"));
  EXPECT_TRUE(game->pointhlg->Visible);
  EXPECT_TRUE(game->Barrels[0].Object->Visible);
  EXPECT_FALSE(game->Barrels[0].Arrived);
  EXPECT_EQ(game->GLGameMenu1->Items()[0], game->Text("NEXTLEVEL"));
  EXPECT_EQ(game->GLLabel11->Caption, Format(game->Text("LEVELDONE1"), {std::string("0:00:01")}));
  EXPECT_EQ(game->GLLabel12->Caption, game->Text("LEVELDONE2"));
  EXPECT_TRUE(game->GLForm2->Visible);
  EXPECT_TRUE(game->GLForm1->Visible);
  EXPECT_EQ(game->GLForm2->Position.X, (1024 - 350) / 2);
  EXPECT_EQ(game->GLForm2->Position.Y, (768 - 100) / 2);

  // The rest of that barrel pass measured the restored barrel; the next start forgets it again.
  EXPECT_EQ(game->Barrels[0].LastSpeed, 0);

  // The clock stays stopped on a won level.
  Step(game, 10);
  EXPECT_TRUE(game->CurrentLevel.Time.SameBytes(saved.Time));

  // No: back to the won level, which can be played and won again.
  game->GLButton4ButtonClick(game->GLButton4);
  EXPECT_FALSE(game->GLForm2->Visible);
  game->GLLabel11->Caption.clear();
  game->GLButton1ButtonClick(game->GLButton1);
  ASSERT_GT(RunUntilWon(game, 400), 0) << "the replay never arrived";
  EXPECT_TRUE(game->GLForm2->Visible);
  EXPECT_EQ(game->GLLabel11->Caption, Format(game->Text("LEVELDONE1"), {std::string("0:00:01")}));
  EXPECT_TRUE(ReadLevelFile(LevelPath(0)).Time.SameBytes(saved.Time));
}

// A won level played again ("no", then S) is the first run once more: its first step is never judged as a
// knock, and every step repeats the first run bit for bit.
TEST_F(SimOutcome, ReplayOfAWonLevelRepeatsTheFirstRun) {
  HeadlessGame game = MakeStartedGame();
  // No gravity: the push alone takes the barrel from rest to 3.4 units per second in the first step (a
  // change of 136 per second, far over the knock limit), and on into the goal.
  Play(game, 0, Level("gravity 0\naim 1 0\nbarrel -1 0 60 0\n"));
  std::vector<std::vector<BodyBits>> runs[2];
  for (auto& steps : runs) {
    game->GLButton1ButtonClick(game->GLButton1);
    ASSERT_TRUE(game->Simulating);
    for (int i = 0; i < 100 && game->Simulating; ++i) {
      Step(game);
      EXPECT_TRUE(game->Barrels[0].Intact) << "step " << i + 1;
      steps.push_back(WorldBits(*game));
    }
    ASSERT_FALSE(game->Simulating) << "never won";
    ASSERT_TRUE(game->GLForm2->Visible);
    game->GLButton4ButtonClick(game->GLButton4);  // no: stay on the level
  }
  EXPECT_TRUE(runs[1] == runs[0]);
}

TEST_F(SimOutcome, ArrivalNeedsTheBarrelStrictlyInsideAndSlowEnough) {
  // No gravity: the barrel floats with the speed it is given, and the goal square is 0.5 .. 1.5 wide.
  const struct {
    float x, speed;
    bool arrived, broken;
  } table[] = {{1.5f, 0, false, false}, {0.5f, 0, false, false},     {1.49f, 0, true, false},
               {0.51f, 0, true, false}, {0.45f, 3.75f, true, false}, {0.45f, 3.7501f, false, true}};
  for (const auto& row : table) {
    const std::string label = std::to_string(row.x) + " at " + std::to_string(row.speed);
    HeadlessGame game = MakeStartedGame();
    Play(game, 0, Level("gravity 0\naim 1 0\nbarrel " + std::to_string(row.x) + " 0 0 0\n"));
    game->GLButton1ButtonClick(game->GLButton1);
    dBodySetLinearVel(game->Barrels[0].Body->Body(), row.speed, 0, 0);
    Step(game);
    // An arrival of the only barrel wins the level, which resets the run.
    EXPECT_EQ(game->CurrentLevel.IsDone(), row.arrived) << label;
    EXPECT_EQ(game->Simulating, !row.arrived) << label;
    EXPECT_EQ(game->Barrels[0].Intact, !row.broken) << label;
    EXPECT_EQ(game->Barrels[0].Object->Material.LibMaterialName, row.broken ? "unable" : "barrel") << label;
  }
}

TEST_F(SimOutcome, HardKnockBreaksABarrelButNeverTheFirstStep) {
  HeadlessGame game = MakeStartedGame();
  // Thrown hard across the box: the first step takes it from rest to about 11 units per second.
  Play(game, 0, Level("aim 5 -5.4\nbarrel -6 2 200 0\n"));
  game->GLButton1ButtonClick(game->GLButton1);
  TBarrelEntry& barrel = game->Barrels[0];
  Step(game);
  EXPECT_TRUE(barrel.Intact);
  EXPECT_GT(barrel.LastSpeed, 10);
  Step(game);
  EXPECT_TRUE(barrel.Intact);

  int step = 2;
  while (barrel.Intact && step < 200) {
    Step(game);
    ++step;
    // Whatever happens, it stays in the plane of play and rolls only about z.
    const dReal* at = dBodyGetPosition(barrel.Body->Body());
    const dReal* spin = dBodyGetAngularVel(barrel.Body->Body());
    ASSERT_EQ(at[2], 0);
    ASSERT_EQ(spin[0], 0);
    ASSERT_EQ(spin[1], 0);
  }
  EXPECT_FALSE(barrel.Intact) << "the crash into the box never broke it";
  EXPECT_EQ(barrel.Object->Material.LibMaterialName, "unable");
  EXPECT_TRUE(barrel.Object->Visible);
  EXPECT_TRUE(game->Simulating);
  EXPECT_FALSE(game->CurrentLevel.IsDone());
}

TEST_F(SimOutcome, WinningTheLastLevelOpensTheHighScoreDialog) {
  for (int i = 0; i < 10; ++i) {
    LevelRecord level = ReadLevelFile(LevelPath(i));
    level.SetDone(true);
    level.Time = 100;
    WriteLevelFile(LevelPath(i), level);
  }
  bool shown = false;
  Application().ScriptedModal = [&shown](TForm&) {
    shown = true;
    return TModalResult::mrCancel;
  };
  HeadlessGame game = MakeStartedGame();
  Play(game, 10, Ramp());
  Step(game, 40);
  game->GLButton1ButtonClick(game->GLButton1);
  for (int i = 0; i < 400 && !game->CurrentLevel.IsDone(); ++i) Step(game);

  ASSERT_TRUE(shown);
  EXPECT_TRUE(ReadLevelFile(LevelPath(10)).IsDone());
  EXPECT_EQ(game->Form2->Score, 100100);  // 1001 s in hundredths
  EXPECT_EQ(game->Form2->Label3.Caption, Format(game->Text("GAMEDONE"), {std::string("00:16:41")}));
  EXPECT_FALSE(game->Visible);
  EXPECT_TRUE(game->CloseRequested());
}

}  // namespace
