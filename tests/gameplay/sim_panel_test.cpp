// The panel's Menu button and the yes/no dialog.
#include <gtest/gtest.h>

#include "level/progress.h"
#include "sim_fixture.h"

namespace {

class SimPanel : public SimFixture {};

TEST_F(SimPanel, MenuAsksTheQuitQuestionInTheMiddleOfTheScreen) {
  for (int resolution : {2, 1}) {
    HeadlessGame game = MakeLauncher();
    game->ComboBox1.SetItemIndex(resolution);
    game->SpeedButton2.Down = true;
    game->SpeedButton1.Down = false;
    game->Button1Click(&game->Button1);
    Play(game, 0, Level("aim 5 -5.4\n"));
    const float buttonOffset = game->GLButton3->Position.X - game->GLForm2->Position.X;

    game->GLButton2ButtonClick(game->GLButton2);
    EXPECT_EQ(game->GLLabel11->Caption, game->Text("MENUQUITWARNING1"));
    EXPECT_EQ(game->GLLabel12->Caption, game->Text("MENUQUITWARNING2"));
    EXPECT_FALSE(game->GLForm1->Visible);
    EXPECT_TRUE(game->GLForm2->Visible);
    const int width = Resolutions[resolution][0], height = Resolutions[resolution][1];
    EXPECT_EQ(game->GLForm2->Position.X, (width - 350) / 2.0f);
    EXPECT_EQ(game->GLForm2->Position.Y, (height - 100) / 2.0f);
    EXPECT_EQ(game->GLButton3->Position.X - game->GLForm2->Position.X,
              buttonOffset);  // the controls go along
    game->GLButton2ButtonClick(game->GLButton2);
    EXPECT_EQ(game->GLForm2->Position.X, (width - 350) / 2.0f);

    // No: back to the level as it was.
    game->GLButton4ButtonClick(game->GLButton4);
    EXPECT_FALSE(game->GLForm2->Visible);
    EXPECT_TRUE(game->GLForm1->Visible);
    EXPECT_FALSE(game->InMenu);
  }
}

TEST_F(SimPanel, YesDuringARunResetsItAndGoesToTheMenuWithoutSaving) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nbarrel -4 2 20 0\n"));
  const std::string lineAtStart = game->GLHUDText2->Text;
  Step(game, 100);  // 2.5 s of building, saved by the run's start
  game->GLButton1ButtonClick(game->GLButton1);
  const std::string saved = ReadFile("levels/level01.lvl");
  const TGLCoordinates start = game->Core.Run.Barrels[0].Object->Position;
  Step(game, 20);
  game->GLButton2ButtonClick(game->GLButton2);
  Step(game, 5);  // the run goes on under the question
  ASSERT_TRUE(game->Core.Run.Simulating);

  game->GLButton3ButtonClick(game->GLButton3);
  EXPECT_FALSE(game->Core.Run.Simulating);
  EXPECT_EQ(game->Core.Run.Barrels[0].Object->Position, start);
  EXPECT_TRUE(game->InMenu);
  EXPECT_EQ(game->LastMouseY, -1);
  EXPECT_EQ(game->GLFullScreenViewer1.Camera, game->GLCamera6);
  EXPECT_FALSE(game->GLCadencer1.Enabled());
  EXPECT_TRUE(game->GLCadencer2.Enabled());
  EXPECT_EQ(ReadFile("levels/level01.lvl"), saved);
  // The progress line is recomputed: it now counts the saved building time.
  EXPECT_EQ(game->GLHUDText2->Text, level::ProgressLine(game->LanguageTable, level::ReadProgress()));
  EXPECT_NE(game->GLHUDText2->Text, lineAtStart);
}

TEST_F(SimPanel, YesWhileBuildingGoesToTheMenu) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\n"));
  const std::string file = ReadFile("levels/level01.lvl");
  const std::string line = game->GLHUDText2->Text;
  Step(game, 100);
  game->GLButton2ButtonClick(game->GLButton2);
  game->GLButton3ButtonClick(game->GLButton3);
  // Building time since the last save is not written, so the progress line does not count it.
  EXPECT_EQ(ReadFile("levels/level01.lvl"), file);
  EXPECT_EQ(game->GLHUDText2->Text, line);
  EXPECT_TRUE(game->InMenu);
  EXPECT_FALSE(game->Core.Run.Simulating);
  EXPECT_EQ(game->GLFullScreenViewer1.Camera, game->GLCamera6);
}

}  // namespace
