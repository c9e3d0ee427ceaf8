/*
 * Checks the validation that stands between a level record and the game. FindLevelFault inspects a
 * record and returns the first fault as text, or nothing; CheckLevelRecord turns that text into an
 * EInOutError that names the level file, and CompileLevelText reports it as an EConvertError with
 * the source line that set the field. The tests compile the shipped level sources, damage one
 * field at a time in a good record, and feed faulty source texts to the compiler. Picture names
 * have a rule of their own, tested separately.
 */
#include "level/level_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "level/level_names.h"
#include "level/level_text.h"
#include "platform/os/errors.h"
#include "text/key_value_lines.h"

namespace {

// The source file is named after the first seven characters of the level name, such as "level05",
// so whatever follows them in LevelNames does not matter here.
std::string LevelSource(int i) {
  return text::ReadWholeFile(
      std::string(DT_SOURCE_DIR) + "/assets/levels/" + LevelNames[i].substr(0, 7) + ".txt", "Level source");
}

// An unnormal encoding: exponent set, integer bit clear; the FPU refuses it as an operand.
Extended Unnormal() {
  // The bytes are stored lowest first: the eighth, 0x40, is the top of the significand with its
  // highest bit clear, and the last two hold the exponent 0x3FFF.
  const uint8_t bytes[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
  return Extended::FromBytes(bytes);
}

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

}  // namespace

TEST(LevelCheck, EveryShippedLevelPasses) {
  for (int i = 0; i < LevelCount; ++i) {
    SCOPED_TRACE(LevelNames[i]);
    // Faulty sources already make CompileLevelText throw; the separate call checks the finished
    // record on its own.
    EXPECT_EQ(level::FindLevelFault(level::CompileLevelText(LevelSource(i), LevelNames[i])), std::nullopt);
  }
}

// Each case breaks a single field, so the message must name that field. Entries are numbered from
// 1 in messages, so Barrels[0] is "barrel 1". The wall picture case sets Length directly because
// it needs a length beyond the 128 characters the string can hold.
TEST(LevelCheck, EachFieldIsRefusedWithItsName) {
  struct Case {
    std::function<void(LevelRecord&)> damage;
    const char* message;
  } cases[] = {
      {[](LevelRecord& r) { r.Width = kNaN; }, "width is not a number"},
      {[](LevelRecord& r) { r.Width = 0; }, "width is 0, it must be above 0 and at most 1000"},
      {[](LevelRecord& r) { r.Height = -12; }, "height is -12, it must be above 0"},
      {[](LevelRecord& r) { r.Height = 1e300L; }, "height is 1e+300, it must be above 0"},
      {[](LevelRecord& r) { r.Budget = -kInf; }, "budget is infinite"},
      {[](LevelRecord& r) { r.GravityY = Unnormal(); }, "gravity is not a number"},
      {[](LevelRecord& r) { r.GravityY = 1e300L; }, "gravity is 1e+300, outside -1000 to 1000"},
      {[](LevelRecord& r) { r.WallThickness = -0.4L; }, "wall thickness is -0.4, outside 0 to 100"},
      {[](LevelRecord& r) { r.AimX = 2e9L; }, "goal x is 2000000000, outside -108 to 108"},
      {[](LevelRecord& r) { r.AimY = kNaN; }, "goal y is not a number"},
      {[](LevelRecord& r) { r.BarrelCount = 21; }, "barrel count is 21, outside 0 to 20"},
      {[](LevelRecord& r) { r.AnchorCount = -1; }, "anchor count is -1, outside 0 to 50"},
      {[](LevelRecord& r) { r.BoardCount = 101; }, "board count is 101, outside 0 to 100"},
      {[](LevelRecord& r) { r.BackgroundPicture.Assign("/etc/passwd"); },
       "background picture \"/etc/passwd\" is not a file inside the data folder"},
      {[](LevelRecord& r) { r.WallPicture.Assign("data\\..\\..\\x.bmp"); }, "wall picture"},
      {[](LevelRecord& r) { r.WallPicture.Length = 200; }, "wall picture has a length of 200, more than 128"},
      {[](LevelRecord& r) { r.Barrels[0].X = kInf; }, "barrel 1 x is infinite"},
      {[](LevelRecord& r) { r.Barrels[0].Y = -3e9L; }, "barrel 1 y is -3000000000, outside -106 to 106"},
      {[](LevelRecord& r) { r.Barrels[0].PushX = 1e12L; }, "barrel 1 push x is 1000000000000, outside"},
      {[](LevelRecord& r) { r.Barrels[0].PushY = kNaN; }, "barrel 1 push y is not a number"},
      {[](LevelRecord& r) { r.Anchors[1].X = kNaN; }, "anchor 2 x is not a number"},
      {[](LevelRecord& r) { r.Boards[0].Length = -1; }, "board 1 length is -1, outside 0 to 1000"},
      {[](LevelRecord& r) { r.Boards[0].Length = kInf; }, "board 1 length is infinite"},
      {[](LevelRecord& r) { r.Boards[1].Angle = 1e300L; }, "board 2 angle is 1e+300, outside"},
      {[](LevelRecord& r) { r.Boards[1].Y = kNaN; }, "board 2 y is not a number"},
      {[](LevelRecord& r) { r.Stock[2] = kNaN; }, "steel stock is not a number"},
      {[](LevelRecord& r) { r.Time = -1; }, "time is -1, outside 0 to 1000000000"},
  };
  // The damaged entries must lie within the counts of this level, or they would be ignored:
  // Anchors[1] and Boards[1] need at least two of each.
  const LevelRecord sound =
      level::CompileLevelText(LevelSource(4), "level05");  // 1 barrel, 6 anchors, 2 boards
  for (const Case& c : cases) {
    // A fresh copy per case keeps the damage from adding up.
    LevelRecord damaged = sound;
    c.damage(damaged);
    const auto fault = level::FindLevelFault(damaged);
    // ASSERT and not EXPECT, because the fault is dereferenced right below.
    ASSERT_TRUE(fault.has_value()) << c.message;
    // Expected messages may be just the beginning or a part of the real one, hence the search.
    EXPECT_NE(fault->What.find(c.message), std::string::npos) << fault->What;
    try {
      level::CheckLevelRecord(damaged, "levels/level05.lvl");
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const EInOutError& e) {
      EXPECT_EQ(std::string(e.what()), "Level file \"levels/level05.lvl\": " + fault->What);
    }
  }
  // Entries past the counts are never used, so whatever they hold does not matter.
  LevelRecord unused = sound;
  // The record uses one barrel and two boards, so index 5 and index 99 are both beyond the entries
  // in use.
  unused.Barrels[5].X = kNaN;
  unused.Boards[99].Length = -kInf;
  EXPECT_EQ(level::FindLevelFault(unused), std::nullopt);
}

// An empty name is accepted. Any other must start with the folder "data", a slash of either kind
// and then a name; a ".." step or a control character such as a line break is refused even after a
// correct start.
TEST(LevelCheck, PictureNamesStayInsideTheDataFolder) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"", true},
      {"data\\back01.bmp", true},
      {"data/sub/wall.bmp", true},
      {"data\\", false},
      {"data", false},
      {"back01.bmp", false},
      {"\\data\\back01.bmp", false},
      {"/data/back01.bmp", false},
      {"data\\..\\kroll.ini", false},
      {"data/../../etc/passwd", false},
      {"data\\a\nb.bmp", false},
      {"levels\\level01.lvl", false},
  };
  for (const auto& c : cases) EXPECT_EQ(level::IsLevelPictureName(c.name), c.accepted) << c.name;
}

TEST(LevelCheck, LevelcRefusesWithTheLineThatSetTheField) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"size 16 12\nwall 0.4\n\ngravity nan\n", "lvl.txt:4: gravity is not a number"},
      {"size 16 12\nboard 0 0 -1 0\n", "lvl.txt:2: board 1 length is -1"},
      {"size 16 12\nanchor 0 0\nanchor 1e10 0\n", "lvl.txt:3: anchor 2 x is 10000000000"},
      {"size 16 12\nbarrel 0 0 1e12 0\n", "lvl.txt:2: barrel 1 push x"},
      {"size 16 12\nwalls \"..\\x.bmp\"\n", "lvl.txt:2: wall picture"},
      // A raw line that overwrites a field is named, not the statement before it.
      {"size 16 12\ngravity -9.81\nraw 30 0000000000000080ff7f\n", "lvl.txt:3: gravity is infinite"},
      {"size 16 12\nraw 72 ffffffff\n", "lvl.txt:2: barrel count is -1"},
      // A field no line sets is zero.
      {"wall 0.4\n", "lvl.txt: width is 0"},
  };
  for (const auto& c : cases) {
    try {
      level::CompileLevelText(c.text, "lvl.txt");
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}
