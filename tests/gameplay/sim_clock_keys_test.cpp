// The level clock, which counts building time only, and the camera keys, which work in every state.
#include <gtest/gtest.h>

#include "level/progress.h"
#include "sim_fixture.h"

namespace {

class SimClockKeys : public SimFixture {};

TEST_F(SimClockKeys, ClockShowsHoursMinutesAndWholeSeconds) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\n"));
  const struct {
    long double before;
    const char* shown;
  } table[] = {
      {0, "0:00:00"}, {59.875L, "0:00:59"}, {725.875L, "0:12:05"}, {3599.5L, "0:59:59"}, {36000, "10:00:00"}};
  for (const auto& row : table) {
    game->Core.Level.CurrentLevel.Time = row.before;
    Step(game);
    EXPECT_EQ(game->LevelTimeText, row.shown) << static_cast<double>(row.before);
    EXPECT_EQ(game->GLLabel13->Caption, game->Text("TIME") + ": " + row.shown);
  }
}

TEST_F(SimClockKeys, ClockCountsBuildingTimeOnly) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nbarrel -4 2 0 0\n"));
  Step(game, 40);
  const long double built = game->Core.Level.CurrentLevel.Time;
  EXPECT_NEAR(static_cast<double>(built), 1.0, 1e-9);

  // A run stops the clock, and its start saves the time counted so far.
  game->GLButton1ButtonClick(game->GLButton1);
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(0)).Time.SameBytes(game->Core.Level.CurrentLevel.Time));
  Step(game, 40);
  EXPECT_EQ(game->Core.Level.CurrentLevel.Time, built);
  game->GLButton1ButtonClick(game->GLButton1);
  Step(game, 20);
  EXPECT_NEAR(static_cast<double>(game->Core.Level.CurrentLevel.Time), 1.5, 1e-9);

  // A won level keeps its time.
  game->Core.Level.CurrentLevel.SetDone(true);
  const Extended done = game->Core.Level.CurrentLevel.Time;
  Step(game, 20);
  EXPECT_TRUE(game->Core.Level.CurrentLevel.Time.SameBytes(done));
}

TEST_F(SimClockKeys, CameraKeysStopAtTheBox) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nbarrel -4 2 0 0\n"));  // 16 x 12: the camera stays within x +-8, y +-6
  const struct {
    uint16_t key;
    float TGLCoordinates::*axis;
    float low, high;  // where it comes to rest
  } table[] = {{vk::Right, &TGLCoordinates::X, 8, 8.1f}, {vk::Left, &TGLCoordinates::X, -8.1f, -8},
               {vk::Up, &TGLCoordinates::Y, 6, 6.1f},    {vk::Down, &TGLCoordinates::Y, -6.1f, -6},
               {vk::Add, &TGLCoordinates::Z, 2, 2},      {vk::Subtract, &TGLCoordinates::Z, 25, 25}};
  for (bool running : {false, true}) {
    if (running) game->GLButton1ButtonClick(game->GLButton1);
    for (const auto& row : table) {
      game->GLCamera1->Position.SetPoint(0, 0, 5);
      os::AsyncKeyState().KeyDown(row.key);
      Step(game, 200);
      const float rest = game->GLCamera1->Position.*row.axis;
      EXPECT_GE(rest, row.low) << row.key;
      EXPECT_LE(rest, row.high) << row.key;
      Step(game);
      EXPECT_EQ(game->GLCamera1->Position.*row.axis, rest) << row.key;
      os::AsyncKeyState().KeyUp(row.key);
    }
  }

  // A press and release between two steps still moves the camera once.
  game->GLCamera1->Position.SetPoint(0, 0, 5);
  os::AsyncKeyState().KeyDown(vk::Right);
  os::AsyncKeyState().KeyUp(vk::Right);
  Step(game, 3);
  EXPECT_FLOAT_EQ(game->GLCamera1->Position.X, 0.1f);
}

}  // namespace
