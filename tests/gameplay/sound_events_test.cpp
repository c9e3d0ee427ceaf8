// What the player hears, through the game's own handlers: level 1 built with the mouse and run to a win
// (a placement per beam, the roll while the barrel moves, a paused run silent, the goal and the fanfare at
// the win, the run's sounds stopped with it), a refused drag and a deletion, the menu's keys and thunder,
// and M with its note on the panel and its settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "level/level_names.h"
#include "level/level_record.h"
#include "level/level_text.h"
#include "platform/os/key_state.h"
#include "sound/sound_board.h"
#include "support/game_folder.h"
#include "support/solution_builder.h"
#include "text/key_value_lines.h"

namespace {

using sound::TEffect;

constexpr double Step = 0.025;
constexpr uint16_t KeyS = 83, KeyP = 80, KeyM = 77;

struct HeardLog : sound::TSoundOutput {
  std::vector<TEffect> Played;
  sound::TLoop Roll{0, 1};
  float LoudestRoll = 0;
  int Pauses = 0, Stops = 0, MenuStops = 0;
  void Play(const sound::TCue& cue, int) override { Played.push_back(cue.Effect); }
  void SetRoll(const sound::TLoop& loop) override {
    Roll = loop;
    LoudestRoll = std::max(LoudestRoll, loop.Volume);
  }
  void PauseSimulation(bool paused) override { Pauses += paused; }
  void StopSimulation() override { Stops += 1; }
  void StopMenu() override { MenuStops += 1; }
  void SetVolume(float) override {}
  int Count(TEffect effect) const {
    return static_cast<int>(std::count(Played.begin(), Played.end(), effect));
  }
};

class SoundEvents : public GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    os::AsyncKeyState().Clear();
    const std::string design = std::string(DT_SOURCE_DIR) + "/assets/levels/level01.txt";
    level::WriteLevelFile(level::LevelPath(0),
                          level::ParseLevelText(text::ReadWholeFile(design, "Level design"), design));
    game_ = MakeStartedGame();
    game_->Sound.SetOutput(&log_);
  }
  void TearDown() override {
    game_->Sound.SetOutput(nullptr);
    game_ = {};
    GameFolderFixture::TearDown();
  }
  void Key(uint16_t key, bool up) {
    if (up)
      game_->GLFullScreenViewer1KeyUp(key, {});
    else
      game_->GLFullScreenViewer1KeyDown(key, {});
  }
  void StepLevel() {
    now_ += Step;
    game_->GLCadencer1Progress(Step, now_);
  }
  std::vector<SolutionBeam> Solution() const {
    const std::string file = std::string(DT_SOURCE_DIR) + "/assets/levels/level01.solution";
    return level::ParseSolution(text::ReadWholeFile(file, "Solution"), file);
  }

  HeardLog log_;
  HeadlessGame game_;
  double now_ = 0;
};

TEST_F(SoundEvents, LevelOneBuiltAndRunToAWin) {
  Key(vk::Return, false);
  ASSERT_FALSE(game_->InMenu);
  EXPECT_EQ(log_.Played, std::vector<TEffect>{TEffect::MenuChoose});

  const std::vector<SolutionBeam> beams = Solution();
  for (const SolutionBeam& beam : beams) BuildBeam(*game_, beam);
  const int placed =
      log_.Count(TEffect::PlaceWood) + log_.Count(TEffect::PlaceIron) + log_.Count(TEffect::PlaceSteel);
  EXPECT_EQ(placed, static_cast<int>(beams.size())) << "one knock per beam, side pairs included";
  log_.Played.clear();

  Key(KeyS, true);
  ASSERT_TRUE(game_->Core.Run.Simulating);
  for (int i = 0; i < 20; ++i) StepLevel();
  EXPECT_GT(log_.Roll.Volume, 0) << "the pushed barrel rolls";

  Key(KeyP, true);
  const size_t before = log_.Played.size();
  for (int i = 0; i < 80; ++i) StepLevel();
  EXPECT_EQ(log_.Played.size(), before) << "a paused run is silent";
  EXPECT_EQ(log_.Pauses, 1);
  EXPECT_EQ(log_.Roll.Volume, 0);
  Key(KeyP, true);

  for (int i = 0; i < 2400 && !game_->Core.Level.CurrentLevel.IsDone(); ++i) StepLevel();
  ASSERT_TRUE(game_->Core.Level.CurrentLevel.IsDone());
  ASSERT_GE(log_.Played.size(), 2u);
  EXPECT_EQ(log_.Played[log_.Played.size() - 2], TEffect::Goal);
  EXPECT_EQ(log_.Played.back(), TEffect::Won);
  EXPECT_EQ(log_.Count(TEffect::Won), 1);
  EXPECT_EQ(log_.Count(TEffect::Lost), 0);
  EXPECT_EQ(log_.Stops, 1) << "the win's reset ends the run's sounds";
  EXPECT_EQ(log_.Roll.Volume, 0);
}

// What a new player hears first: the naive constructions of the first levels fail, audibly.
TEST_F(SoundEvents, NaiveConstructionsCreakBreakAndLose) {
  for (int index = 0; index < 4; ++index) {
    SCOPED_TRACE(LevelNames[index]);
    char name[32];
    std::snprintf(name, sizeof name, "/assets/levels/level%02d.", index + 1);
    const std::string design = std::string(DT_SOURCE_DIR) + name + "txt";
    const std::string naive = std::string(DT_SOURCE_DIR) + name + "naive";
    level::WriteLevelFile(level::LevelPath(index),
                          level::ParseLevelText(text::ReadWholeFile(design, "Level design"), design));
    game_->LoadLevel(level::LevelPath(index));
    for (const SolutionBeam& beam : level::ParseSolution(text::ReadWholeFile(naive, "Naive"), naive))
      BuildBeam(*game_, beam);
    log_.Played.clear();
    Key(KeyS, true);
    for (int i = 0; i < 2400; ++i) StepLevel();
    std::string heard;
    for (TEffect e : log_.Played) heard += std::string(sound::Spec(e).Name) + " ";
    SCOPED_TRACE(heard);
    EXPECT_EQ(log_.Count(TEffect::Won), 0);
    ASSERT_EQ(log_.Count(TEffect::Lost), 1) << "the lost run is heard once";
    EXPECT_GE(log_.Count(TEffect::Creak) + log_.Count(TEffect::Knock), 1) << "the failure is heard coming";
    // Once lost, the strain falls quiet, even of a structure standing near its limit.
    const auto lost = std::find(log_.Played.begin(), log_.Played.end(), TEffect::Lost);
    EXPECT_EQ(std::count(lost, log_.Played.end(), TEffect::Creak), 0);
    Key(KeyS, true);
  }
}

TEST_F(SoundEvents, ARefusedDragADeletionAndMuteOnThePanel) {
  std::filesystem::remove("sound.ini");  // the player's defaults, whatever the copied folder held
  game_->Sound.LoadSettings("sound.ini");
  Key(vk::Return, false);
  const SolutionBeam beam = Solution().front();
  BuildBeam(*game_, beam);
  BuildBeam(*game_, beam);  // along the first one: refused
  EXPECT_EQ(log_.Count(TEffect::Refuse), 1);

  // Hover over the beam's middle, then a right click takes it away.
  game_->LevelDrawn = true;  // the highlight follows what the player has seen drawn
  const glm::vec2 a = GridPointOnScreen(*game_, beam.X1, beam.Y1),
                  b = GridPointOnScreen(*game_, beam.X2, beam.Y2);
  const int x = static_cast<int>((a.x + b.x) / 2), y = static_cast<int>((a.y + b.y) / 2);
  game_->GLFullScreenViewer1MouseMove({}, x, y);
  ASSERT_FALSE(game_->Core.Construction.Highlighted.empty());
  game_->GLFullScreenViewer1MouseDown(TMouseButton::mbRight, {}, x, y);
  game_->GLFullScreenViewer1MouseUp(TMouseButton::mbRight, {}, x, y);
  EXPECT_EQ(log_.Count(TEffect::Delete), 1);

  Key(KeyM, false);
  StepLevel();
  EXPECT_EQ(game_->RunReportView.StatusLabel->Caption, "Sound off (M)");
  EXPECT_EQ(ReadFile("sound.ini"), "VOLUME=80\r\nMUTED=1\r\n");
  const size_t before = log_.Played.size();
  BuildBeam(*game_, beam);
  EXPECT_EQ(log_.Played.size(), before) << "muted";
  Key(KeyM, false);
  StepLevel();
  EXPECT_EQ(game_->RunReportView.StatusLabel->Caption, "Sound on (M)");
  for (int i = 0; i < sound::MuteNoteSteps; ++i) StepLevel();
  EXPECT_EQ(game_->RunReportView.StatusLabel->Caption, "");
}

TEST_F(SoundEvents, MenuKeysAndThunderWithTheLightning) {
  Key(vk::Down, false);
  Key(vk::Up, false);
  Key(vk::Up, false);  // already on the first item: nothing moves
  EXPECT_EQ(log_.Played, (std::vector<TEffect>{TEffect::MenuMove, TEffect::MenuMove}));

  // Each frame of the menu hears the thunder on the lightning's clock, the menu cadencer's time.
  ASSERT_TRUE(game_->GLCadencer2.Enabled());
  auto frames = [this](double from, double to) {
    for (double t = from; t <= to; t += 0.02) {
      game_->GLCadencer2.Progress(100 + t);
      game_->GLFullScreenViewer1BeforeRender();
    }
  };
  frames(0, 2.0);
  EXPECT_EQ(log_.Count(TEffect::Thunder), 1);
  frames(2.0, 30.0);
  EXPECT_GE(log_.Count(TEffect::Thunder), 3);
  EXPECT_LE(log_.Count(TEffect::Thunder), 5);
}

}  // namespace
