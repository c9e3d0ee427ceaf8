/*
 * Pins the binary level format and the way level files are read and replaced. The first group
 * covers Extended, which holds a ten byte floating point number as bytes and converts it to and
 * from long double. The codec tests then check field offsets, byte-for-byte round trips and the
 * clamping of damaged counts. The file tests work in a scratch folder: a write goes through a
 * temporary file beside the level, and after any failure the old record must still be there
 * complete, with no temporary file left over.
 */
#include "level/level_record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/os/errors.h"
#include "support/scratch_folder.h"

namespace {

using Bytes10 = std::array<uint8_t, 10>;

// Builds the expected bytes by shifting, so the result does not depend on the byte order of the
// machine: eight bytes of significand, lowest first, then the exponent with the sign in its top
// bit. For 500 = 1.953125 * 2^8 the exponent is 0x3FFF + 8 = 0x4007 and the top significand byte
// is 1.953125 * 128 = 0xFA.
Bytes10 Ext(uint64_t significand, uint16_t signAndExponent) {
  Bytes10 b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(significand >> (8 * i));
  b[8] = static_cast<uint8_t>(signAndExponent);
  b[9] = static_cast<uint8_t>(signAndExponent >> 8);
  return b;
}

// The C++ standard fixes the output of mt19937, so a seed gives the same bytes on every platform
// and a failure can be repeated.
std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  return bytes;
}

// Only a pointer is passed on, without a length, so the string must hold at least LevelRecordSize
// bytes.
LevelRecord Decode(const std::string& bytes) {
  return level::DecodeLevelRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
}

std::string Encode(const LevelRecord& record) {
  const auto bytes = level::EncodeLevelRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

// Adds step by step instead of multiplying, because the rounding errors that pile up are part of
// the value under test.
long double Sum0025(int steps) {
  long double t = 0;
  for (int i = 0; i < steps; ++i) t += 0.025L;
  return t;
}

}  // namespace

TEST(LevelRecordExtended, ConvertsKnownValuesBothWays) {
  // The sign is bit 15 of the last two bytes; it is combined with the exponent by OR.
  const uint16_t neg = 0x8000;
  struct Case {
    long double value;
    Bytes10 bytes;
  } cases[] = {
      {0.0L, Ext(0, 0)},
      {-0.0L, Ext(0, neg)},
      {1.0L, Ext(0x8000000000000000, 0x3FFF)},
      {-2.0L, Ext(0x8000000000000000, neg | 0x4000)},
      {0.5L, Ext(0x8000000000000000, 0x3FFE)},
      {500.0L, Ext(0xFA00000000000000, 0x4007)},
      {-9.81L, Ext(0x9CF5C28F5C28F5C3, neg | 0x4002)},
      {std::ldexp(1.0L, -16445), Ext(1, 0)},                                              // smallest denormal
      {std::ldexp(1.0L, -16382) - std::ldexp(1.0L, -16445), Ext(0x7FFFFFFFFFFFFFFF, 0)},  // largest denormal
      {std::ldexp(1.0L, -16382), Ext(0x8000000000000000, 1)},                             // smallest normal
      {std::numeric_limits<long double>::max(), Ext(0xFFFFFFFFFFFFFFFF, 0x7FFE)},
      {std::numeric_limits<long double>::infinity(), Ext(0x8000000000000000, 0x7FFF)},
      {-std::numeric_limits<long double>::infinity(), Ext(0x8000000000000000, neg | 0x7FFF)},
  };
  for (const Case& c : cases) {
    // The cast is only for the label: the smallest values print as 0 and the largest as infinity.
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(Extended(c.value).Bytes(), c.bytes);
    const long double back = Extended::FromBytes(c.bytes.data());
    EXPECT_EQ(back, c.value);
    // 0 == -0 is true, so the sign of zero needs a check of its own.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
  }
  // NaN is unequal even to itself and cannot go through the table above.
  EXPECT_TRUE(std::isnan(static_cast<long double>(Extended(std::numeric_limits<long double>::quiet_NaN()))));
}

TEST(LevelRecordExtended, KeepsEveryBitOfSummedSteps) {
  // The level clock adds 0.025 per step; the stored time must be the sum exactly, not a double of it.
  for (int steps : {1, 40, 149036, 14400000}) {
    const long double t = Sum0025(steps);
    // The longest sum, 14400000 steps of 0.025, is about 360000 seconds or 100 hours of play.
    EXPECT_EQ(static_cast<long double>(Extended(t)), t) << steps;
  }
#if defined(__x86_64__) || defined(__i386__)
  // Where long double is the x87 format itself, its bytes are an independent check of the encoder.
  for (long double v : {Sum0025(149036), -9.81L, 3725.9L, 1e-4940L, 1e4900L}) {
    Bytes10 native{};
    // Only ten bytes carry the number; the rest of a long double on this platform is padding with
    // no defined content.
    std::memcpy(native.data(), &v, 10);
    EXPECT_EQ(Extended(v).Bytes(), native) << static_cast<double>(v);
  }
#endif
}

// Encodings that arithmetic does not produce can still be in a file. Those the FPU refuses as
// operands must read as NaN, yet their bytes may not be normalised, or loading and saving a level
// would change it.
TEST(LevelRecordExtended, UnusualEncodingsSurviveAndReadSafely) {
  struct Case {
    const char* name;
    Bytes10 bytes;
    bool nan;
  } cases[] = {
      {"unnormal", Ext(0x4000000000000000, 0x3FFF), true},
      {"pseudo-zero", Ext(0, 0x1234), true},
      {"pseudo-infinity", Ext(0, 0x7FFF), true},
      {"pseudo-NaN", Ext(0x0000000000000001, 0x7FFF), true},
      {"signalling NaN with payload", Ext(0x8000000000ABCDEF, 0xFFFF), true},
      {"pseudo-denormal", Ext(0x8000000000000001, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Extended e = Extended::FromBytes(c.bytes.data());
    EXPECT_EQ(e.Bytes(), c.bytes);
    EXPECT_EQ(std::isnan(static_cast<long double>(e)), c.nan);
    // Inside a record the bytes go out as they came in.
    LevelRecord r;
    // Time and the angle of the last board stand for a plain field and one deep inside an array.
    r.Time = e;
    r.Boards[99].Angle = e;
    const LevelRecord back = Decode(Encode(r));
    EXPECT_EQ(back.Time.Bytes(), c.bytes);
    EXPECT_EQ(back.Boards[99].Angle.Bytes(), c.bytes);
  }
  // The FPU reads a pseudo-denormal with exponent 1: the same value as the normal encoding.
  EXPECT_EQ(static_cast<long double>(Extended::FromBytes(Ext(0x8000000000000001, 0).data())),
            static_cast<long double>(Extended::FromBytes(Ext(0x8000000000000001, 1).data())));
}

// Every number field gets a different value, so two swapped fields are noticed. Testing the first
// and last entry of an array fixes its stride: barrels take 40 bytes, so push x of the last one is
// at 344 + 19 * 40 + 20 = 1124. Anchors take 24 bytes including 4 reserved ones, and boards 40.
TEST(LevelRecordCodec, PutsEveryFieldAtItsOffset) {
  LevelRecord r;
  struct Field {
    size_t offset;
    Extended* value;
  } fields[] = {
      {0, &r.Width},
      {10, &r.Height},
      {20, &r.Budget},
      {30, &r.GravityY},
      {40, &r.WallThickness},
      {50, &r.AimX},
      {60, &r.AimY},
      {344, &r.Barrels[0].X},
      {354, &r.Barrels[0].Y},
      {364, &r.Barrels[0].PushX},
      {374, &r.Barrels[0].PushY},
      {1124, &r.Barrels[19].PushX},
      {1144, &r.Anchors[0].X},
      {1154, &r.Anchors[0].Y},
      {2320, &r.Anchors[49].X},
      {2344, &r.Boards[0].X},
      {2364, &r.Boards[0].Length},
      {6334, &r.Boards[99].Angle},
      {6344, &r.Stock[0]},
      {6364, &r.Stock[2]},
      {6376, &r.Time},
  };
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i].value = static_cast<long double>(i + 1);
  r.Reserved1 = {0xA1, 0xA2};
  r.BarrelCount = 0x01020304;
  r.AnchorCount = -2;
  r.BoardCount = 100;
  r.BackgroundPicture.Assign("data\\back01.bmp");
  r.WallPicture.Assign("w");
  r.Reserved2 = {0xB1, 0xB2};
  r.Anchors[0].Reserved = {0xC1, 0xC2, 0xC3, 0xC4};
  r.SetLocked(true);
  // Any value but zero counts as done, as the last check of this test shows, and it is stored as
  // it is instead of being reduced to 1.
  r.Done = 7;
  r.Reserved3 = {1, 2, 3, 4, 5, 6};

  const std::string bytes = Encode(r);
  // ASSERT, because substr below would throw on a record that is too short.
  ASSERT_EQ(bytes.size(), LevelRecordSize);
  for (size_t i = 0; i < std::size(fields); ++i) {
    const auto expected = Extended(static_cast<long double>(i + 1)).Bytes();
    EXPECT_EQ(bytes.substr(fields[i].offset, 10), std::string(expected.begin(), expected.end()))
        << fields[i].offset;
  }
  EXPECT_EQ(bytes.substr(70, 2), "\xA1\xA2");
  // The length is given explicitly since the text contains zero bytes. 0x01020304 comes out as 04
  // 03 02 01, lowest byte first, and -2 as FE FF FF FF.
  EXPECT_EQ(bytes.substr(72, 12), std::string("\x04\x03\x02\x01\xFE\xFF\xFF\xFF\x64\x00\x00\x00", 12));
  // A string is a length byte, here 15, followed by room for 128 characters. It takes 129 bytes in
  // all, which puts the wall picture at 84 + 129 = 213 and the next field at 342.
  EXPECT_EQ(bytes.substr(84, 16),
            "\x0F"
            "data\\back01.bmp");
  EXPECT_EQ(bytes.substr(213, 2), "\x01w");
  EXPECT_EQ(bytes.substr(342, 2), "\xB1\xB2");
  EXPECT_EQ(bytes.substr(1164, 4), "\xC1\xC2\xC3\xC4");
  EXPECT_EQ(bytes.substr(6374, 2), std::string("\x01\x07", 2));
  EXPECT_EQ(bytes.substr(6386, 6), "\x01\x02\x03\x04\x05\x06");
  EXPECT_TRUE(Decode(bytes).IsDone());
}

// Random bytes also fill reserved fields, unusual number encodings and impossible counts, so the
// codec may not tidy up anything it reads.
TEST(LevelRecordCodec, RandomRecordsRoundTripByteForByte) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    const std::string bytes = RandomBytes(LevelRecordSize, seed);
    EXPECT_EQ(Encode(Decode(bytes)), bytes) << seed;
  }
  // String bytes past the length are kept, and Str() never runs past the 128 characters.
  std::string bytes(LevelRecordSize, '\0');
  bytes[84] = '\x03';
  bytes.replace(85, 5, "abcXY");
  // A length byte of 255 claims more than the field can hold.
  bytes[213] = '\xFF';
  const LevelRecord r = Decode(bytes);
  EXPECT_EQ(r.BackgroundPicture.Str(), "abc");
  EXPECT_EQ(r.WallPicture.Str().size(), 128u);
  EXPECT_EQ(Encode(r), bytes);
}

// The raw count stays in the record and in the file; code that loops over entries has to use
// BarrelsUsed, AnchorsUsed and BoardsUsed, which limit it to 0 up to the array size. With a raw
// count of 21 there are 20 barrels but 21 anchors and boards.
TEST(LevelRecordCodec, ClampsDamagedCountsButKeepsThemInTheFile) {
  struct Case {
    int32_t raw;
    int barrels, anchors, boards;
  } cases[] = {
      {-1, 0, 0, 0},
      {std::numeric_limits<int32_t>::min(), 0, 0, 0},
      {20, 20, 20, 20},
      {21, 20, 21, 21},
      {51, 20, 50, 51},
      {101, 20, 50, 100},
      {std::numeric_limits<int32_t>::max(), 20, 50, 100},
  };
  for (const Case& c : cases) {
    LevelRecord r;
    r.BarrelCount = r.AnchorCount = r.BoardCount = c.raw;
    const LevelRecord back = Decode(Encode(r));
    EXPECT_EQ(back.BarrelsUsed(), c.barrels) << c.raw;
    EXPECT_EQ(back.AnchorsUsed(), c.anchors) << c.raw;
    EXPECT_EQ(back.BoardsUsed(), c.boards) << c.raw;
    EXPECT_EQ(back.BarrelCount, c.raw);
    EXPECT_EQ(back.BoardCount, c.raw);
  }
}

// Bytes after the first record are ignored on reading and gone after writing. Random content loads
// without complaint, so ReadLevelFile does not validate the fields.
TEST(LevelFile, ReadsTheFirstRecordAndRewritesExactlyOne) {
  ScratchFolder folder(ScratchFolder::Enter);
  const std::string record = RandomBytes(LevelRecordSize, 7);
  folder.Write("levels/level01.lvl", record + "trailing bytes of a longer file");

  const LevelRecord r = level::ReadLevelFile("levels\\level01.lvl");
  EXPECT_EQ(Encode(r), record);
  level::WriteLevelFile("levels\\level01.lvl", r);
  EXPECT_EQ(folder.Read("levels/level01.lvl"), record);
  EXPECT_FALSE(std::filesystem::exists(folder / "levels/level01.lvl.tmp"));
}

TEST(LevelFile, MissingShortAndUnreadableFilesNameTheFile) {
  ScratchFolder folder(ScratchFolder::Enter);
  folder.Write("levels/level02.lvl", std::string(LevelRecordSize - 1, '\0'));
  // A folder in place of the file can be opened for reading on Linux, but reading from it fails,
  // which gives a different message from a missing file.
  std::filesystem::create_directories(folder / "levels/level03.lvl");
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"levels\\level01.lvl", "levels/level01.lvl\": cannot open"},
      {"levels\\level02.lvl", "levels/level02.lvl\": too short: 6391 of 6392 bytes"},
      {"levels\\level03.lvl", "levels/level03.lvl\": cannot read"},
  };
  for (const Case& c : cases) {
    try {
      level::ReadLevelFile(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// Each test starts with a valid old file on disk and a changed record in memory. Whatever a failed
// write does, the file must still equal old_ afterwards.
class LevelFileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = RandomBytes(LevelRecordSize, 11);
    folder_.Write("levels/level01.lvl", old_);
    changed_ = Decode(old_);
    changed_.SetDone(true);
    // The new time makes changed_ encode differently from old_ even if the random bytes already
    // had the level marked as done.
    changed_.Time = 42.5L;
  }
  // Compares the file byte for byte, reads it once more through the game's own reader and makes
  // sure the temporary file was cleaned up.
  void ExpectOldFileIntact() {
    EXPECT_EQ(folder_.Read("levels/level01.lvl"), old_);
    EXPECT_EQ(Encode(level::ReadLevelFile("levels\\level01.lvl")), old_);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "levels/level01.lvl.tmp"));
  }
  void ExpectWriteFails(const char* path, const char* expected) {
    try {
      level::WriteLevelFile(path, changed_);
      ADD_FAILURE() << "the write succeeded";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }

  ScratchFolder folder_{ScratchFolder::Enter};
  std::string old_;
  LevelRecord changed_;
};

TEST_F(LevelFileWrite, AnInterruptedWriteLeavesTheOldRecord) {
  // The file size limit stops the write part way, as a full disk would.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, so that it can be raised again without special rights. 1000
  // bytes is less than the 6392 of a record, so the write stops in the middle.
  small.rlim_cur = 1000;
  // By default this signal ends the process; when it is ignored, the write returns an error
  // instead.
  auto* previousHandler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  // The outcome is only noted here and checked after the limit is lifted, because the limit
  // applies to every file this process writes, including any test report.
  bool threw = false;
  std::string message;
  try {
    level::WriteLevelFile("levels\\level01.lvl", changed_);
  } catch (const EInOutError& e) {
    threw = true;
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_TRUE(threw);
  EXPECT_NE(message.find("levels/level01.lvl\": cannot write"), std::string::npos) << message;
  ExpectOldFileIntact();
}

TEST_F(LevelFileWrite, ALeftoverFromACrashIsHarmless) {
  // A crash between creating the temporary file and the rename leaves it behind, possibly read-only.
  folder_.Write("levels/level01.lvl.tmp", "half a record");
  // An ordinary user cannot open this leftover for writing, so the write may not depend on reusing
  // it.
  chmod((folder_ / "levels/level01.lvl.tmp").c_str(), 0444);
  // 0640 differs from what a new file usually gets, so the check below shows that the mode was
  // carried over to the replacement.
  chmod((folder_ / "levels/level01.lvl").c_str(), 0640);
  EXPECT_EQ(Encode(level::ReadLevelFile("levels\\level01.lvl")), old_);

  level::WriteLevelFile("levels\\level01.lvl", changed_);
  EXPECT_EQ(folder_.Read("levels/level01.lvl"), Encode(changed_));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "levels/level01.lvl.tmp"));
  struct stat st {};
  stat((folder_ / "levels/level01.lvl").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the player's permissions are kept";
}

// Renaming over a file needs write permission for the folder only, so the system would not stop it
// from replacing a read-only level. The refusal has to come from a check of the file itself.
TEST_F(LevelFileWrite, AReadOnlyFileIsRefusedNotReplaced) {
  chmod((folder_ / "levels/level01.lvl").c_str(), 0444);
  ExpectWriteFails("levels\\level01.lvl", "levels/level01.lvl\": cannot write: the file is read-only");
  ExpectOldFileIntact();
}

TEST_F(LevelFileWrite, AMissingFolderFails) {
  ExpectWriteFails("nowhere\\level01.lvl", "nowhere/level01.lvl\": cannot create the temporary file");
}

TEST_F(LevelFileWrite, AReadOnlyFolderFailsAndKeepsTheOldRecord) {
  // The level file itself may be written, but the folder refuses the temporary file.
  chmod(folder_.Path().c_str(), 0755);
  chmod((folder_ / "levels/level01.lvl").c_str(), 0666);
  chmod((folder_ / "levels").c_str(), 0555);
  if (geteuid() != 0) {
    ExpectWriteFails("levels\\level01.lvl", "levels/level01.lvl\": cannot create the temporary file");
  } else {
    // Folder permissions do not bind the superuser: write as an ordinary user in a child process.
    const pid_t child = fork();
    if (child == 0) {
      // The group goes first, since after setuid the process no longer has the right to change it.
      // Exit codes tell the parent what happened: 0 the expected error, 2 no switch of user, 3
      // another message, 4 a write that succeeded.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      try {
        level::WriteLevelFile("levels\\level01.lvl", changed_);
      } catch (const EInOutError& e) {
        _exit(std::string(e.what()).find("cannot create the temporary file") != std::string::npos ? 0 : 3);
      }
      // _exit skips destructors and exit handlers, so the child neither touches the scratch folder
      // of its parent nor reports test results of its own.
      _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "no ordinary user to switch to";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  // Removing files from a folder needs write permission for it, so the mode is restored before the
  // test ends.
  chmod((folder_ / "levels").c_str(), 0755);
  ExpectOldFileIntact();
}

// A plain rename onto the path would replace the link by a regular file and leave the stored level
// unchanged, so the write has to follow the link to its target first.
TEST_F(LevelFileWrite, ALinkedLevelFileStaysALink) {
  std::filesystem::create_directories(folder_ / "store");
  std::filesystem::rename(folder_ / "levels/level01.lvl", folder_ / "store/level01.lvl");
  // A relative link target is resolved from the folder that holds the link, here levels, and not
  // from the current folder.
  std::filesystem::create_symlink("../store/level01.lvl", folder_ / "levels/level01.lvl");
  level::WriteLevelFile("levels\\level01.lvl", changed_);
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "levels/level01.lvl"));
  EXPECT_EQ(folder_.Read("store/level01.lvl"), Encode(changed_));
}
