// Judging the barrels and the end of a level: arrival, breaking, the won level and the last level.
#include <gtest/gtest.h>

#include "level/progress.h"
#include "platform/forms/application.h"
#include "score/form2.h"
#include "sim_fixture.h"
#include "text/text_format.h"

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
      if (!game->Core.Run.Simulating) return i;
    }
    return -1;
  }
};

TEST_F(SimOutcome, BarrelRollingIntoTheGoalWinsTheLevel) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Ramp());
  Step(game, 40);  // some building time
  game->GLButton1ButtonClick(game->GLButton1);
  ASSERT_TRUE(game->Core.Run.Simulating);

  ASSERT_GT(RunUntilWon(game, 400), 0) << "the barrel never arrived";
  const long double time = game->Core.Level.CurrentLevel.Time;
  EXPECT_NEAR(static_cast<double>(time), 1.0, 1e-9);

  // Saved as done, with its building time; the next level unlocked.
  const LevelRecord saved = level::ReadLevelFile(level::LevelPath(0));
  EXPECT_TRUE(saved.IsDone());
  EXPECT_TRUE(saved.Time.SameBytes(game->Core.Level.CurrentLevel.Time));
  EXPECT_FALSE(level::ReadLevelFile(level::LevelPath(1)).IsLocked());

  // Back in building mode, everything restored, the dialog offering the menu.
  EXPECT_FALSE(game->Core.Run.Simulating);
  EXPECT_EQ(game->GLButton1->Caption, game->Text("SIMULATE"));
  EXPECT_TRUE(game->pointhlg->Visible);
  EXPECT_TRUE(game->Core.Run.Barrels[0].Object->Visible);
  EXPECT_FALSE(game->Core.Run.Barrels[0].Arrived);
  EXPECT_EQ(game->GLGameMenu1->Items()[0], game->Text("NEXTLEVEL"));
  EXPECT_EQ(game->GLLabel11->Caption, text::Format(game->Text("LEVELDONE1"), {std::string("0:00:01")}));
  EXPECT_EQ(game->GLLabel12->Caption, game->Text("LEVELDONE2"));
  EXPECT_TRUE(game->GLForm2->Visible);
  EXPECT_TRUE(game->GLForm1->Visible);
  EXPECT_EQ(game->GLForm2->Position.X, (1024 - 350) / 2);
  EXPECT_EQ(game->GLForm2->Position.Y, (768 - 100) / 2);

  // The win ended that barrel pass: the restored barrel is not measured until the next run.
  EXPECT_EQ(game->Core.Run.Barrels[0].LastSpeed, -1);

  // The clock stays stopped on a won level.
  Step(game, 10);
  EXPECT_TRUE(game->Core.Level.CurrentLevel.Time.SameBytes(saved.Time));

  // No: back to the won level, which can be played and won again.
  game->GLButton4ButtonClick(game->GLButton4);
  EXPECT_FALSE(game->GLForm2->Visible);
  game->GLLabel11->Caption.clear();
  game->GLButton1ButtonClick(game->GLButton1);
  ASSERT_GT(RunUntilWon(game, 400), 0) << "the replay never arrived";
  EXPECT_TRUE(game->GLForm2->Visible);
  EXPECT_EQ(game->GLLabel11->Caption, text::Format(game->Text("LEVELDONE1"), {std::string("0:00:01")}));
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(0)).Time.SameBytes(saved.Time));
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
    ASSERT_TRUE(game->Core.Run.Simulating);
    for (int i = 0; i < 100 && game->Core.Run.Simulating; ++i) {
      Step(game);
      EXPECT_TRUE(game->Core.Run.Barrels[0].Intact) << "step " << i + 1;
      steps.push_back(WorldBits(*game));
    }
    ASSERT_FALSE(game->Core.Run.Simulating) << "never won";
    ASSERT_TRUE(game->GLForm2->Visible);
    game->GLButton4ButtonClick(game->GLButton4);  // no: stay on the level
  }
  EXPECT_TRUE(runs[1] == runs[0]);
}

TEST_F(SimOutcome, ArrivalNeedsTheBarrelStrictlyInsideAndSlowEnough) {
  // No gravity: the barrel floats with the speed it is given. The goal square around (1, 0) spans x 0.5
  // .. 1.5 and y -0.5 .. 0.5; its four edges are outside.
  const struct {
    float x, y, speed;
    bool arrived, broken;
  } table[] = {
      {1.5f, 0, 0, false, false},      {0.5f, 0, 0, false, false},     {1, 0.5f, 0, false, false},
      {1, -0.5f, 0, false, false},     {1.5f, 0.5f, 0, false, false},  {1.49f, 0, 0, true, false},
      {0.51f, 0, 0, true, false},      {1, 0.49f, 0, true, false},     {1, -0.49f, 0, true, false},
      {1.49f, -0.49f, 0, true, false}, {0.45f, 0, 3.75f, true, false}, {0.45f, 0, 3.7501f, false, true}};
  for (const auto& row : table) {
    const std::string label =
        std::to_string(row.x) + ", " + std::to_string(row.y) + " at " + std::to_string(row.speed);
    HeadlessGame game = MakeStartedGame();
    Play(game, 0,
         Level("gravity 0\naim 1 0\nbarrel " + std::to_string(row.x) + " " + std::to_string(row.y) +
               " 0 0\n"));
    game->GLButton1ButtonClick(game->GLButton1);
    dBodySetLinearVel(game->Core.Run.Barrels[0].Body->Body(), row.speed, 0, 0);
    Step(game);
    // An arrival of the only barrel wins the level, which resets the run.
    EXPECT_EQ(game->Core.Level.CurrentLevel.IsDone(), row.arrived) << label;
    EXPECT_EQ(game->Core.Run.Simulating, !row.arrived) << label;
    EXPECT_EQ(game->Core.Run.Barrels[0].Intact, !row.broken) << label;
    EXPECT_EQ(game->Core.Run.Barrels[0].Object->Material.LibMaterialName, row.broken ? "unable" : "barrel")
        << label;
  }
}

TEST_F(SimOutcome, KnockBreaksABarrelOnlyAboveItsLimit) {
  // No gravity and nothing to hit: the barrel's speed changes only where the test sets it. The limit is a
  // change of 90 per second within one step, 2.25 units per second at 0.025 s.
  const struct {
    float before, after;
    bool broken;
  } table[] = {{0, 2.24f, false}, {0, 2.26f, true},      {3, 0.76f, false},
               {3, 0.74f, true},  {1, 1 + 2.24f, false}, {1, 1 + 2.26f, true}};
  for (const auto& row : table) {
    const std::string label = std::to_string(row.before) + " to " + std::to_string(row.after);
    HeadlessGame game = MakeStartedGame();
    Play(game, 0, Level("gravity 0\naim 5 -5.4\nbarrel -4 2 0 0\n"));
    game->GLButton1ButtonClick(game->GLButton1);
    TBarrelEntry& barrel = game->Core.Run.Barrels[0];
    const dBodyID body = barrel.Body->Body();
    dBodySetLinearVel(body, row.before, 0, 0);
    Step(game);  // the first step of a run only measures
    ASSERT_TRUE(barrel.Intact) << label;
    dBodySetLinearVel(body, row.after, 0, 0);
    Step(game);
    EXPECT_EQ(barrel.Intact, !row.broken) << label;
    EXPECT_EQ(barrel.Object->Material.LibMaterialName, row.broken ? "unable" : "barrel") << label;
    EXPECT_TRUE(game->Core.Run.Simulating) << label;
  }
}

TEST_F(SimOutcome, LevelIsWonOnlyWhenEveryBarrelHasArrived) {
  // No gravity. One barrel starts inside the goal square; the other floats towards it at 2 units per second
  // and needs about 40 steps to get there. Each arrives gently.
  const LevelRecord level = Level("gravity 0\naim 1 0\nbarrel 0.75 -0.25 0 0\nbarrel -1.5 0.25 0 0\n");
  LevelRecord next = level::ReadLevelFile(level::LevelPath(1));
  next.SetLocked(true);
  level::WriteLevelFile(level::LevelPath(1), next);
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, level);
  const std::string startItem = game->GLGameMenu1->Items()[0];
  game->GLButton1ButtonClick(game->GLButton1);
  const std::string savedAtStart = ReadFile("levels/level01.lvl");
  dBodySetLinearVel(game->Core.Run.Barrels[1].Body->Body(), 2, 0, 0);

  Step(game, 10);
  ASSERT_TRUE(game->Core.Run.Barrels[0].Arrived);
  EXPECT_FALSE(game->Core.Run.Barrels[0].Object->Visible);
  ASSERT_FALSE(game->Core.Run.Barrels[1].Arrived);
  // One home, one on its way: nothing is decided.
  EXPECT_TRUE(game->Core.Run.Simulating);
  EXPECT_FALSE(game->Core.Level.CurrentLevel.IsDone());
  EXPECT_EQ(ReadFile("levels/level01.lvl"), savedAtStart);
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(1)).IsLocked());
  EXPECT_FALSE(game->GLForm2->Visible);
  EXPECT_EQ(game->GLGameMenu1->Items()[0], startItem);

  // The second one arrives too: won.
  for (int i = 0; i < 80 && game->Core.Run.Simulating; ++i) Step(game);
  EXPECT_FALSE(game->Core.Run.Simulating);
  EXPECT_TRUE(game->Core.Level.CurrentLevel.IsDone());
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(0)).IsDone());
  EXPECT_FALSE(level::ReadLevelFile(level::LevelPath(1)).IsLocked());
  EXPECT_TRUE(game->GLForm2->Visible);
  EXPECT_EQ(game->GLGameMenu1->Items()[0], game->Text("NEXTLEVEL"));
}

TEST_F(SimOutcome, ABrokenBarrelNeverArrivesSoTheOthersCannotWin) {
  // Both barrels start inside the goal square, the second knocked before the first step can judge it.
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("gravity 0\naim 1 0\nbarrel -4 2 0 0\nbarrel 0.75 -0.25 0 0\n"));
  game->GLButton1ButtonClick(game->GLButton1);
  const std::string savedAtStart = ReadFile("levels/level01.lvl");
  Step(game);
  ASSERT_FALSE(game->Core.Run.Barrels[0].Arrived);
  ASSERT_TRUE(game->Core.Run.Barrels[1].Arrived);
  // The first barrel breaks on a knock, then is carried gently into the goal.
  dBodySetLinearVel(game->Core.Run.Barrels[0].Body->Body(), 3, 0, 0);
  Step(game);
  ASSERT_FALSE(game->Core.Run.Barrels[0].Intact);
  dBodySetPosition(game->Core.Run.Barrels[0].Body->Body(), 1.25, 0.25, 0);
  dBodySetLinearVel(game->Core.Run.Barrels[0].Body->Body(), 0, 0, 0);
  Step(game, 5);
  EXPECT_FALSE(game->Core.Run.Barrels[0].Arrived);
  EXPECT_TRUE(game->Core.Run.Simulating);
  EXPECT_FALSE(game->Core.Level.CurrentLevel.IsDone());
  EXPECT_EQ(ReadFile("levels/level01.lvl"), savedAtStart);
}

TEST_F(SimOutcome, ResetAfterABrokenBarrelRestoresItAndTheReplayWins) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Ramp());
  TBarrelEntry& barrel = game->Core.Run.Barrels[0];
  const TGLCoordinates placed = barrel.Object->Position;
  game->GLButton1ButtonClick(game->GLButton1);
  Step(game, 3);
  // A blow breaks it in the middle of the run.
  dBodySetLinearVel(barrel.Body->Body(), 8, 4, 0);
  Step(game);
  ASSERT_FALSE(barrel.Intact);
  ASSERT_EQ(barrel.Object->Material.LibMaterialName, "unable");
  Step(game, 20);

  game->GLButton1ButtonClick(game->GLButton1);
  EXPECT_TRUE(barrel.Intact);
  EXPECT_FALSE(barrel.Arrived);
  EXPECT_EQ(barrel.Object->Material.LibMaterialName, "barrel");
  EXPECT_TRUE(barrel.Object->Visible);
  EXPECT_EQ(barrel.Object->Position, placed);

  // Nothing of the broken run is left: the same ramp rolls the barrel home.
  game->GLButton1ButtonClick(game->GLButton1);
  ASSERT_GT(RunUntilWon(game, 400), 0) << "the replay never arrived";
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(0)).IsDone());
}

TEST_F(SimOutcome, HardKnockBreaksABarrelButNeverTheFirstStep) {
  HeadlessGame game = MakeStartedGame();
  // Thrown hard across the box: the first step takes it from rest to about 11 units per second.
  Play(game, 0, Level("aim 5 -5.4\nbarrel -6 2 200 0\n"));
  game->GLButton1ButtonClick(game->GLButton1);
  TBarrelEntry& barrel = game->Core.Run.Barrels[0];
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
  EXPECT_TRUE(game->Core.Run.Simulating);
  EXPECT_FALSE(game->Core.Level.CurrentLevel.IsDone());
}

TEST_F(SimOutcome, WinningTheLastLevelOpensTheHighScoreDialog) {
  for (int i = 0; i < 10; ++i) {
    LevelRecord record = level::ReadLevelFile(level::LevelPath(i));
    record.SetDone(true);
    record.Time = 100;
    level::WriteLevelFile(level::LevelPath(i), record);
  }
  bool shown = false;
  forms::Application().ScriptedModal = [&shown](TForm&) {
    shown = true;
    return TModalResult::mrCancel;
  };
  HeadlessGame game = MakeStartedGame();
  Play(game, 10, Ramp());
  Step(game, 40);
  game->GLButton1ButtonClick(game->GLButton1);
  for (int i = 0; i < 400 && !game->Core.Level.CurrentLevel.IsDone(); ++i) Step(game);

  ASSERT_TRUE(shown);
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(10)).IsDone());
  EXPECT_EQ(game->Form2->Score, 100100);  // 1001 s in hundredths
  EXPECT_EQ(game->Form2->Label3.Caption, text::Format(game->Text("GAMEDONE"), {std::string("00:16:41")}));
  EXPECT_FALSE(game->Visible);
  EXPECT_TRUE(game->CloseRequested());
}

}  // namespace
