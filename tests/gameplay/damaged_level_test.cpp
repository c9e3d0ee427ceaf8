// Damaged level files: refused before anything of the level on show is torn down, with the file and the
// field named.
#include <functional>
#include <limits>

#include "gameplay/editor_fixture.h"
#include "platform/os/errors.h"

namespace {

class DamagedLevel : public EditorFixture {
 protected:
  // The shipped level 5 with one field overwritten, written as level file 5.
  void WriteDamaged(const std::function<void(LevelRecord&)>& damage) {
    LevelRecord record = level::ReadLevelFile(level::LevelPath(4));
    damage(record);
    level::WriteLevelFile(level::LevelPath(4), record);
    before_ = ReadFile("levels/level05.lvl");
  }
  std::string before_;
};

TEST_F(DamagedLevel, RefusalKeepsTheSceneTheStateAndTheFiles) {
  Play(Level());
  Beam(0, 0, 1.2f, 0);
  const int objects = F().Core.Level.world->Count();
  const std::string current = ReadFile("levels/level01.lvl");
  WriteDamaged([](LevelRecord& r) { r.GravityY = std::numeric_limits<long double>::quiet_NaN(); });

  try {
    F().LoadLevel(level::LevelPath(4));
    ADD_FAILURE() << "the damaged level was loaded";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Level file \"levels/level05.lvl\": gravity is not a number");
  }
  EXPECT_EQ(F().Core.Level.LevelFileName, level::LevelPath(0));
  EXPECT_EQ(F().Core.Level.CurrentLevel.Width, 10.0L);
  EXPECT_EQ(F().Core.Level.world->Count(), objects);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 2);
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 2);
  EXPECT_EQ(F().Core.Level.GLODEManager1.Gravity()[1], -9.81);
  EXPECT_EQ(ReadFile("levels/level05.lvl"), before_);
  EXPECT_EQ(ReadFile("levels/level01.lvl"), current);

  // The level on show still plays: a run starts and saves under its own name only.
  F().GLButton1ButtonClick(F().GLButton1);
  EXPECT_TRUE(F().Core.Run.Simulating);
  EXPECT_EQ(ReadFile("levels/level05.lvl"), before_);
}

TEST_F(DamagedLevel, NumbersTheEngineRefusesNeverReachIt) {
  // The damage measured to abort the program before: each is now an error report.
  const std::function<void(LevelRecord&)> damages[] = {
      [](LevelRecord& r) { r.WallThickness = -std::numeric_limits<long double>::infinity(); },
      [](LevelRecord& r) { r.Boards[0].Length = std::numeric_limits<long double>::quiet_NaN(); },
      [](LevelRecord& r) { r.Boards[0].Length = 1e300L; },
      [](LevelRecord& r) { r.Anchors[0].X = 3e9L; },
      [](LevelRecord& r) { r.Barrels[0].PushX = 1e12L; },
      [](LevelRecord& r) { r.GravityY = 1e300L; },
  };
  for (const auto& damage : damages) {
    WriteDamaged(damage);
    EXPECT_THROW(F().LoadLevel(level::LevelPath(4)), EInOutError);
  }
  // A sound record loads exactly as before.
  LevelRecord sound = level::ReadLevelFile(level::LevelPath(0));
  F().LoadLevel(level::LevelPath(0));
  EXPECT_EQ(level::EncodeLevelRecord(F().Core.Level.CurrentLevel), level::EncodeLevelRecord(sound));
}

TEST_F(DamagedLevel, ADamagedPictureIsRefusedByName) {
  Play(Level());
  // 70 bytes whose header claims 16777224 x 131072 pixels.
  std::string bmp(70, '\0');
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[28] = 24;
  const uint32_t width = 16777224, height = 131072;
  for (int i = 0; i < 4; ++i) bmp[18 + i] = static_cast<char>(width >> (8 * i));
  for (int i = 0; i < 4; ++i) bmp[22 + i] = static_cast<char>(height >> (8 * i));
  WriteFile("data/back05.bmp", bmp);
  try {
    F().LoadLevel(level::LevelPath(4));
    ADD_FAILURE() << "the level with a damaged picture was loaded";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("Picture file \"data/back05.bmp\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(F().Core.Level.LevelFileName, level::LevelPath(0));
  // A missing picture only shows as none.
  std::filesystem::remove(Folder() / "data/back05.bmp");
  F().LoadLevel(level::LevelPath(4));
  EXPECT_EQ(F().Core.Level.LevelFileName, level::LevelPath(4));
}

}  // namespace
