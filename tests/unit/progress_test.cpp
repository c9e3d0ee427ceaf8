/*
 * Checks how results stored in the level files are summed, searched, unlocked, saved and reset.
 * The fixture fills a scratch folder with records of random bytes, and tests change them through
 * Set, which reads a record, alters three fields and writes it back. Calls into level:: then work
 * on those files, and comparing raw bytes afterwards shows whether anything besides the intended
 * fields moved. A last test covers the clock text alone, without files.
 */
#include "level/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "level/level_names.h"
#include "platform/os/errors.h"
#include "support/scratch_folder.h"
#include "text/language_table.h"

namespace {

// Eleven level files of random bytes (reserved bytes and all) inside a scratch game folder.
class ProgressFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int i = 0; i < LevelCount; ++i) {
      std::string bytes(LevelRecordSize, '\0');
      for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
      LevelRecord r = level::DecodeLevelRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
      r.Done = 0;
      r.Locked = static_cast<uint8_t>(i == 0 ? 0 : 1);
      // Random bytes could decode to any long double, even a NaN, which would spoil every sum.
      r.Time = 0.0L;
      Put(i, r);
    }
  }
  static std::string Name(int i) { return "levels/" + LevelNames[i]; }
  void Put(int i, const LevelRecord& r) {
    const auto bytes = level::EncodeLevelRecord(r);
    folder_.Write(Name(i), std::string(bytes.begin(), bytes.end()));
  }
  // Put writes through folder_ while this reads through LevelPath, so both must lead to the same
  // file.
  LevelRecord Get(int i) { return level::ReadLevelFile(level::LevelPath(i)); }
  void Set(int i, bool done, long double time, uint8_t locked = 1) {
    LevelRecord r = Get(i);
    r.Done = done ? 1 : 0;
    r.Locked = locked;
    r.Time = time;
    Put(i, r);
  }

  ScratchFolder folder_{ScratchFolder::Enter};
};

}  // namespace

TEST_F(ProgressFiles, SumsDoneLevelsAndTimeIntoTheProgressLine) {
  LanguageTable texts;
  // The literal is split because a hex escape takes every hex digit that follows: "\xC8as" would
  // swallow the a.
  texts.SetText(
      "PROGRESS=Postup\r\nTIME=\xC8"
      "as\r\n");  // "Čas" in Windows-1250

  ProgressSummary s = level::ReadProgress();
  EXPECT_EQ(s.LevelsDone, 0);
  EXPECT_EQ(s.TotalTime, 0.0L);
  EXPECT_EQ(level::ProgressLine(texts, s),
            "Postup: 0/11 - \xC8"
            "as: 00:00:00");

  // 3725.9 s over three files; seconds are truncated, never rounded up.
  Set(0, true, 3600);
  Set(4, true, 120.9L, 0);
  // Not done, yet its 5 seconds count towards the total; only LevelsDone leaves it out.
  Set(10, false, 5);
  s = level::ReadProgress();
  EXPECT_EQ(s.LevelsDone, 2);
  // Added in file order, so the long double sum can be compared exactly.
  EXPECT_EQ(s.TotalTime, 3600 + 120.9L + 5);
  EXPECT_EQ(s.TotalTimeText, "01:02:05");
  EXPECT_EQ(level::ProgressLine(texts, s),
            "Postup: 2/11 - \xC8"
            "as: 01:02:05");

  // 360000 s is 100 hours: the hours field grows past two digits and does not wrap.
  for (int i = 0; i < LevelCount; ++i) Set(i, true, i == 0 ? 360000.0L : 0.0L);
  s = level::ReadProgress();
  EXPECT_EQ(s.LevelsDone, 11);
  EXPECT_EQ(s.TotalTimeText, "100:00:00");
  EXPECT_EQ(level::ProgressLine(LanguageTable(), s), ": 11/11 - : 100:00:00");
}

TEST_F(ProgressFiles, AMissingLevelFileStopsTheSummary) {
  std::filesystem::remove(folder_ / Name(6));
  try {
    level::ReadProgress();
    ADD_FAILURE() << "summed without level07";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("levels/level07.lvl"), std::string::npos) << e.what();
  }
}

TEST_F(ProgressFiles, FindsTheFirstLevelNotDoneWhateverItsLock) {
  EXPECT_EQ(level::FindFirstUnfinished(), 0);
  Set(0, true, 10, 1);  // done and locked both set: still done
  Set(1, true, 10, 7);
  EXPECT_EQ(level::FindFirstUnfinished(), 2);
  // Unlocked but not done, so level 2 stays the answer even though level 3 after it is done.
  Set(2, false, 0, 0);
  Set(3, true, 0, 0);
  EXPECT_EQ(level::FindFirstUnfinished(), 2);
  for (int i = 0; i < LevelCount; ++i) Set(i, true, 1);
  EXPECT_EQ(level::FindFirstUnfinished(), std::nullopt);
}

TEST_F(ProgressFiles, UnlockAndSaveTouchOnlyTheirFields) {
  const std::string before = folder_.Read(Name(3));
  level::UnlockLevel(3);
  // The expected file is the old one with its lock byte cleared, so a change to any other byte
  // fails the comparison.
  std::string expected = before;
  expected[6374] = 0;
  EXPECT_EQ(folder_.Read(Name(3)), expected);
  level::UnlockLevel(LevelCount);  // past the last level: nothing to unlock
  level::UnlockLevel(-1);

  LevelRecord current = Get(5);
  current.SetDone(true);
  current.Time = 725.9L;
  level::SaveLevel(level::LevelPath(5), current);
  const auto saved = level::EncodeLevelRecord(current);
  EXPECT_EQ(folder_.Read(Name(5)), std::string(saved.begin(), saved.end()));
}

TEST_F(ProgressFiles, ResetClearsResultsAndKeepsEveryOtherByte) {
  std::vector<std::string> before;
  for (int i = 0; i < LevelCount; ++i) {
    // Mixes done and undone, locks of 0, 1 and 2, and fractional times. Reset must therefore write
    // fixed values: a lock of 2 at index 2 has to become 1.
    Set(i, i % 2 == 0, 100.0L * i + 0.025L, static_cast<uint8_t>(i % 3));
    before.push_back(folder_.Read(Name(i)));
  }
  level::ResetProgressFiles();
  for (int i = 0; i < LevelCount; ++i) {
    std::string expected = before[static_cast<size_t>(i)];
    expected[6374] = i > 0 ? 1 : 0;                     // Locked
    expected[6375] = 0;                                 // Done
    // Time takes ten bytes, and zero is stored as all zero bits.
    expected.replace(6376, 10, std::string(10, '\0'));  // Time
    EXPECT_EQ(folder_.Read(Name(i)), expected) << i;
  }
  EXPECT_EQ(level::ReadProgress().TotalTimeText, "00:00:00");
}

// Files are reset in order with no rollback: 0 to 3 are already cleared when file 4 throws, and 5
// keeps its old bytes.
TEST_F(ProgressFiles, ResetStopsAtTheFirstBadFile) {
  for (int i = 0; i < LevelCount; ++i) Set(i, true, 50);
  folder_.Write(Name(4), "short");
  const std::string later = folder_.Read(Name(5));
  EXPECT_THROW(level::ResetProgressFiles(), EInOutError);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Get(i).IsDone()) << i;
  EXPECT_EQ(folder_.Read(Name(4)), "short");
  EXPECT_EQ(folder_.Read(Name(5)), later);
}

// Here hours are not padded, unlike in the total. Fractions are cut off, so 3599.999 stays at
// 0:59:59, and a NaN reads as zero.
TEST(Progress, LevelClockText) {
  struct Case {
    long double seconds;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},         {59.9L, "0:00:59"},  {725.9L, "0:12:05"},
      {3599.999L, "0:59:59"}, {36000, "10:00:00"}, {std::nanl(""), "0:00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(level::LevelTimeText(c.seconds), c.text) << static_cast<double>(c.seconds);
}
