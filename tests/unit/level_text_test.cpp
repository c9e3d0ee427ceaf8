/*
 * Checks that a level record can be printed as text and parsed back without losing a byte, that
 * numbers print short yet exact, and that malformed text is refused with the line it stands on.
 * The round-trip tests share one helper, which goes from record to text to record and compares
 * encoded bytes. The last test drives the levelc program through the shell and holds its files and
 * output against each other and against the library's own printing.
 */
#include "level/level_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "level/level_names.h"
#include "platform/os/errors.h"
#include "support/scratch_folder.h"
#include "text/key_value_lines.h"

namespace {

// Records are compared as encoded bytes, not field by field: a NaN never equals itself, and a
// difference in reserved bytes or string tails would go unnoticed.
std::string Encoded(const LevelRecord& r) {
  const auto bytes = level::EncodeLevelRecord(r);
  return std::string(bytes.begin(), bytes.end());
}

// The index counts from zero while the file names count from one, so index 2 reads level03.txt.
// The first seven characters of the name are the file's stem.
std::string LevelSource(int i) {
  return text::ReadWholeFile(
      std::string(DT_SOURCE_DIR) + "/assets/levels/" + LevelNames[i].substr(0, 7) + ".txt", "Level source");
}

// Two checks: the parsed record has the same bytes as the original, and printing it again gives
// the same text, so the printed form is stable.
void ExpectTextRoundTrip(const LevelRecord& r) {
  const std::string text = level::PrintLevelText(r);
  const LevelRecord back = level::ParseLevelText(text, "printed");
  EXPECT_EQ(Encoded(back), Encoded(r)) << text;
  EXPECT_EQ(level::PrintLevelText(back), text);
}

}  // namespace

TEST(Levelc, EveryShippedLevelSourceRoundTrips) {
  for (int i = 0; i < LevelCount; ++i) {
    SCOPED_TRACE(LevelNames[i]);
    const LevelRecord r = level::ParseLevelText(LevelSource(i), LevelNames[i]);
    ExpectTextRoundTrip(r);
    // The two digits after "level": "level03" gives "03", so its pictures must be back03 and
    // wall03.
    const std::string number = LevelNames[i].substr(5, 2);
    EXPECT_EQ(r.BackgroundPicture.Str(), "data\\back" + number + ".bmp");
    EXPECT_EQ(r.WallPicture.Str(), "data\\wall" + number + ".bmp");
    // Only the first level starts unlocked.
    EXPECT_EQ(r.IsLocked(), i > 0);
    EXPECT_FALSE(r.IsDone());
    EXPECT_EQ(r.Time.Bytes(), Extended().Bytes());
    EXPECT_GE(r.BarrelsUsed(), 1);
    EXPECT_GE(r.AnchorsUsed(), 1);
  }
}

TEST(Levelc, StatementsFillTheirFields) {
  const LevelRecord r = level::ParseLevelText(
      "size 16 12\nwall 0.4\nbudget 500\ngravity -9.81\naim 6 -4.4\nstock 30 20 10\n"
      "background \"data\\back01.bmp\"\nwalls \"\"\nbarrel -6 1.2 40 0\nbarrel 1 2 3 4\n"
      "anchor -3.2 0\nboard 0 -2 3 90\nlocked\ndone\ntime 725.9\n",
      "lvl.txt");
  // The L suffixes matter: 0.4 or -9.81 as a plain double, widened for the comparison, would
  // differ from the value parsed at full precision.
  EXPECT_EQ(r.Width, 16.0L);
  EXPECT_EQ(r.Height, 12.0L);
  EXPECT_EQ(r.WallThickness, 0.4L);
  EXPECT_EQ(r.Budget, 500.0L);
  EXPECT_EQ(r.GravityY, -9.81L);
  EXPECT_EQ(r.AimY, -4.4L);
  EXPECT_EQ(r.Stock[1], 20.0L);
  EXPECT_EQ(r.BackgroundPicture.Str(), "data\\back01.bmp");
  EXPECT_EQ(r.WallPicture.Length, 0);
  EXPECT_EQ(r.BarrelCount, 2);
  EXPECT_EQ(r.Barrels[1].PushY, 4.0L);
  EXPECT_EQ(r.AnchorCount, 1);
  EXPECT_EQ(r.BoardCount, 1);
  EXPECT_EQ(r.Boards[0].Angle, 90.0L);
  EXPECT_EQ(r.Locked, 1);
  EXPECT_EQ(r.Done, 1);
  EXPECT_EQ(r.Time, 725.9L);
}

TEST(Levelc, AnyRecordSurvivesTheTextForm) {
  // Random bytes hold everything the statements cannot say: reserved bytes, string tails, damaged counts,
  // entries past the counts, NaNs and unnormals.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // The generator's sequence is fixed by its seed, so the traced seed is enough to reproduce a
    // failure.
    std::mt19937 rng(seed);
    std::array<uint8_t, LevelRecordSize> bytes{};
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    if (seed % 2 == 0) {  // plausible counts, so the entry statements carry the data
      // Each group of four bytes is one count, low byte first: 3 at offset 72, 50 at 76 and 2 at
      // 80. Odd seeds keep their random counts.
      bytes[72] = 3, bytes[73] = bytes[74] = bytes[75] = 0;
      bytes[76] = 50, bytes[77] = bytes[78] = bytes[79] = 0;
      bytes[80] = 2, bytes[81] = bytes[82] = bytes[83] = 0;
    }
    ExpectTextRoundTrip(level::DecodeLevelRecord(bytes.data()));
  }
  ExpectTextRoundTrip(LevelRecord());
  LevelRecord quotes;
  // Quotes, a line break and a # would each end the string, end the line or start a comment if
  // printed as they are.
  quotes.BackgroundPicture.Assign("a \"quoted\"\r\nname # not a comment");
  // The bare word "done" sets 1, so a 2 needs some other way into the text.
  quotes.Done = 2;
  ExpectTextRoundTrip(quotes);
}

TEST(Levelc, PrintsNumbersShortAndExact) {
  struct Case {
    long double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0L, "-0"},
      {500, "500"},
      {-9.81L, "-9.81"},
      {0.4L, "0.4"},
      {1e-300L, "1e-300"},
      {std::numeric_limits<long double>::infinity(), "inf"},
      {3725.9L, "3725.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(level::ExtendedText(c.value), c.text);
  long double t = 0;
  // 149036 steps of 0.025 come to 3725.9 on paper, but the sum gathers rounding error on the way.
  // The text must carry enough digits for strtold to give back that very value, not the tidy one.
  for (int i = 0; i < 149036; ++i) t += 0.025L;
  const std::string text = level::ExtendedText(t);
  EXPECT_EQ(std::strtold(text.c_str(), nullptr), t) << text;
  EXPECT_EQ(level::ExtendedText(-9.81), "-9.810000000000000497")
      << "a double read into a level keeps its own value";
}

TEST(Levelc, ErrorsNameTheLine) {
  // The two "raw" cases pin the record's end: 6391 is the last offset, so a second byte there runs
  // past it, while 6392 is no offset at all. The "\r\n" case shows that such an ending counts as
  // one line.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"size 16\n", "lvl.txt:1: \"size\" takes two numbers"},
      {"# comment\n\nbudget 5x\n", "lvl.txt:3: \"5x\" is not a number"},
      {"barel 1 2 3 4\n", "lvl.txt:1: unknown keyword \"barel\""},
      {"size 1 2\nwall 1\r\nsize 3 4\n", "lvl.txt:3: \"size\" is given twice (first on line 1)"},
      {"background data\\back01.bmp\n", "lvl.txt:1: the text of \"background\" must be in double quotes"},
      {"walls \"data\\wall01.bmp\n", "lvl.txt:1: missing closing quote"},
      {"raw 6391 0102\n", "lvl.txt:1: the bytes of \"raw\" run past the end of the record"},
      {"raw 6392 01\n", "lvl.txt:1: \"6392\" is not an offset"},
      {"raw 10 0g\n", "lvl.txt:1: \"0g\" is not hex bytes"},
      {"locked yes\n", "lvl.txt:1: \"locked\" takes no values"},
  };
  for (const Case& c : cases) {
    try {
      level::ParseLevelText(c.text, "lvl.txt");
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const EConvertError& e) {
      // Looks for the message inside what(), so text around it does not matter.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  std::string many;
  // 21 barrels, and below a name of 129 characters, are more than the record has room for; they
  // must throw rather than be cut short.
  for (int i = 0; i < 21; ++i) many += "barrel 0 0 0 0\n";
  EXPECT_THROW(level::ParseLevelText(many, "lvl.txt"), EConvertError);
  const std::string longName = "background \"" + std::string(129, 'x') + "\"\n";
  EXPECT_THROW(level::ParseLevelText(longName, "lvl.txt"), EConvertError);
  // Accepted forms: "=" after the keyword, comments after values, hexadecimal numbers.
  const LevelRecord r = level::ParseLevelText("budget = 0x1p9  # cash\nwalls \"a#b\" # c\n", "lvl.txt");
  // 0x1p9 is 1 times 2 to the 9th, 512. In the next check the # inside the quotes belongs to the
  // name, while the one after them starts a comment.
  EXPECT_EQ(r.Budget, 512.0L);
  EXPECT_EQ(r.WallPicture.Str(), "a#b");
}

TEST(Levelc, CommandLineCompilesPrintsAndReportsErrors) {
  ScratchFolder folder;
  const std::string levelc = std::string(DT_GAME_DIR) + "/../tools/levelc";
  const std::string source = std::string(DT_SOURCE_DIR) + "/assets/levels/level03.txt";
  // Each run overwrites "out" and "err", so they must be read before the next one. A program that
  // did not exit normally gives -1, which matches neither 0 nor 1.
  auto run = [&](const std::string& args) {
    const std::string command =
        levelc + " " + args + " >" + (folder / "out").string() + " 2>" + (folder / "err").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // Asserted, because the later steps read the files this one and its followers write: source to
  // a.lvl, to a.txt, to b.lvl.
  ASSERT_EQ(run("compile " + source + " " + (folder / "a.lvl").string()), 0) << folder.Read("err");
  ASSERT_EQ(run("decompile " + (folder / "a.lvl").string() + " " + (folder / "a.txt").string()), 0);
  ASSERT_EQ(run("compile " + (folder / "a.txt").string() + " " + (folder / "b.lvl").string()), 0);
  EXPECT_EQ(folder.Read("a.lvl"), folder.Read("b.lvl"));
  EXPECT_EQ(folder.Read("a.lvl").size(), LevelRecordSize);
  ASSERT_EQ(run("print " + (folder / "b.lvl").string()), 0);
  EXPECT_EQ(folder.Read("out"), folder.Read("a.txt"));
  EXPECT_EQ(folder.Read("out"), level::PrintLevelText(level::ParseLevelText(LevelSource(2), "level03")));

  folder.Write("bad.txt", "size 16 12\nbudget lots\n");
  EXPECT_EQ(run("compile " + (folder / "bad.txt").string() + " " + (folder / "c.lvl").string()), 1);
  EXPECT_NE(folder.Read("err").find("bad.txt:2: \"lots\" is not a number"), std::string::npos)
      << folder.Read("err");
  // A failed compile leaves no output behind. The next case reuses the name c.lvl and relies on it
  // being absent here.
  EXPECT_FALSE(std::filesystem::exists(folder / "c.lvl"));
  // A value the game would refuse is refused here too, with its line.
  folder.Write("nan.txt", "size 16 12\nwall 0.4\ngravity nan\n");
  EXPECT_EQ(run("compile " + (folder / "nan.txt").string() + " " + (folder / "c.lvl").string()), 1);
  EXPECT_NE(folder.Read("err").find("nan.txt:3: gravity is not a number"), std::string::npos)
      << folder.Read("err");
  EXPECT_FALSE(std::filesystem::exists(folder / "c.lvl"));
  EXPECT_NE(run("print " + (folder / "missing.lvl").string()), 0);
  EXPECT_NE(folder.Read("err").find("missing.lvl"), std::string::npos);
}
