// The eleven real level records, damaged in many ways from a fixed seed, each put through the game: loaded
// (a refusal is fine), two beams dragged from its anchors, 200 steps of a run, a reset. Nothing may abort,
// hang or trip a sanitizer, and the engine must never be handed what it cannot take.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "level/level_names.h"
#include "level/level_record.h"
#include "platform/forms/application.h"
#include "platform/physics/ode_guard.h"
#include "support/game_folder.h"
#include "support/level_exercise.h"

namespace {

using Bytes = std::array<uint8_t, LevelRecordSize>;

// The record's 10-byte numbers: the seven scalars, the barrels, anchors and boards, the stock, the time.
std::vector<size_t> NumberOffsets(const LevelRecord& r, bool usedOnly) {
  std::vector<size_t> offsets;
  for (size_t o = 0; o < 70; o += 10) offsets.push_back(o);
  for (int i = 0; i < (usedOnly ? r.BarrelsUsed() : MaxBarrels); ++i)
    for (size_t f = 0; f < 4; ++f) offsets.push_back(344 + 40 * i + 10 * f);
  for (int i = 0; i < (usedOnly ? r.AnchorsUsed() : MaxAnchors); ++i)
    for (size_t f = 0; f < 2; ++f) offsets.push_back(1144 + 24 * i + 10 * f);
  for (int i = 0; i < (usedOnly ? r.BoardsUsed() : MaxBoards); ++i)
    for (size_t f = 0; f < 4; ++f) offsets.push_back(2344 + 40 * i + 10 * f);
  for (size_t o = 6344; o < 6374; o += 10) offsets.push_back(o);
  offsets.push_back(6376);
  return offsets;
}

std::array<uint8_t, 10> Encoding(long double value) {
  return Extended(value).Bytes();
}

std::array<uint8_t, 10> RawEncoding(uint64_t significand, uint16_t top) {
  std::array<uint8_t, 10> b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(significand >> (8 * i));
  b[8] = static_cast<uint8_t>(top);
  b[9] = static_cast<uint8_t>(top >> 8);
  return b;
}

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  Bytes Mutate(const LevelRecord& record) {
    Bytes bytes = level::EncodeLevelRecord(record);
    const int operations = Pick(1, 3);
    for (int k = 0; k < operations; ++k) {
      switch (Pick(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
          OverwriteNumber(record, bytes);
          break;
        case 5:
        case 6:
          FlipBytes(bytes);
          break;
        case 7:
          SetCount(bytes);
          break;
        default:
          NearTheLimits(record, bytes);
          break;
      }
    }
    return bytes;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  size_t Field(const LevelRecord& record) {
    const auto offsets = NumberOffsets(record, Pick(0, 9) != 0);
    return offsets[static_cast<size_t>(Pick(0, static_cast<int>(offsets.size()) - 1))];
  }

  void OverwriteNumber(const LevelRecord& record, Bytes& bytes) {
    const std::array<uint8_t, 10> values[] = {
        Encoding(std::numeric_limits<long double>::quiet_NaN()),
        Encoding(std::numeric_limits<long double>::infinity()),
        Encoding(-std::numeric_limits<long double>::infinity()),
        Encoding(1e300L),
        Encoding(-1e300L),
        Encoding(1e4000L),  // finite here, infinite as the engine's double
        Encoding(2.5e9L),
        Encoding(-2.5e9L),
        Encoding(1e12L),
        Encoding(-5),
        Encoding(0),
        Encoding(std::numeric_limits<long double>::denorm_min()),
        RawEncoding(uint64_t{1} << 62, 0x3FFF),              // unnormal: integer bit clear
        RawEncoding(uint64_t{1} << 63, 0x0000),              // pseudo-denormal
        RawEncoding(~uint64_t{0}, 0x7FFE),                   // the largest finite number
        RawEncoding(uint64_t{3} << 62, 0xFFFF),              // negative quiet NaN
        RawEncoding(rng_(), static_cast<uint16_t>(rng_())),  // anything at all
    };
    const auto& value = values[static_cast<size_t>(Pick(0, static_cast<int>(std::size(values)) - 1))];
    std::memcpy(bytes.data() + Field(record), value.data(), 10);
  }

  void FlipBytes(Bytes& bytes) {
    const int count = Pick(1, 8);
    for (int i = 0; i < count; ++i)
      bytes[static_cast<size_t>(Pick(0, LevelRecordSize - 1))] ^= static_cast<uint8_t>(Pick(1, 255));
  }

  void SetCount(Bytes& bytes) {
    const int which = Pick(0, 2);
    const int32_t capacity = std::array<int32_t, 3>{MaxBarrels, MaxAnchors, MaxBoards}[which];
    const int32_t values[] = {-1,
                              0,
                              capacity,
                              capacity + 1,
                              std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(),
                              static_cast<int32_t>(rng_())};
    const auto value = static_cast<uint32_t>(values[Pick(0, static_cast<int>(std::size(values)) - 1)]);
    for (int i = 0; i < 4; ++i) bytes[72 + 4 * which + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  // Values a sound record may hold but no designed level does: they load, and the run must cope.
  void NearTheLimits(const LevelRecord& record, Bytes& bytes) {
    const long double scales[] = {1, 10, 100, 1000, 100000};
    const long double scale = scales[Pick(0, 4)];
    const long double value =
        std::uniform_real_distribution<double>(-2, 2)(rng_) * static_cast<double>(scale);
    const auto encoded = Encoding(value);
    std::memcpy(bytes.data() + Field(record), encoded.data(), 10);
  }

  std::mt19937_64 rng_;
};

class LevelMutation : public GameFolderFixture {};

TEST_F(LevelMutation, DamagedRecordsNeverStopTheGame) {
  constexpr int kMutantsPerLevel = 64;
  std::vector<LevelRecord> sound;
  for (int i = 0; i < LevelCount; ++i) sound.push_back(level::ReadLevelFile(level::LevelPath(i)));
  HeadlessGame game = MakeStartedGame();
  Mutator mutator(20261216);
  int loaded = 0, refused = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int level = 0; level < LevelCount; ++level) {
    for (int m = 0; m < kMutantsPerLevel; ++m) {
      const Bytes bytes = mutator.Mutate(sound[level]);
      SCOPED_TRACE("level " + std::to_string(level + 1) + ", mutant " + std::to_string(m));
      try {
        (ExerciseLevel(*game, level::DecodeLevelRecord(bytes.data())) ? loaded : refused) += 1;
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("level mutation: %d mutants loaded and ran, %d refused, %.1f s\n", loaded, refused, seconds);
  // Both sides are exercised: the refusals and the runs of what passes.
  EXPECT_GT(loaded, LevelCount * kMutantsPerLevel / 5);
  EXPECT_GT(refused, LevelCount * kMutantsPerLevel / 5);
  EXPECT_TRUE(physics::TakeEngineMessages().empty());
}

}  // namespace
