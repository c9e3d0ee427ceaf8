#pragma once
// The level file record: the level's design plus the player's result for it, 6392 bytes in a fixed layout.
// The codec works byte by byte at fixed offsets, so the in-memory layout of these structs never matters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// An 80-bit x87 extended number kept as its 10 raw bytes (little-endian: 64-bit significand with an explicit
// integer bit, then sign and 15-bit exponent, bias 16383). Keeping the bytes means an encoding the host
// cannot represent (unnormal, pseudo-denormal, NaN payload) is written back exactly as read until something
// assigns a new value.
class Extended {
 public:
  Extended() = default;  // all bytes zero: +0
  Extended(long double value);
  operator long double() const { return Value(); }

  long double Value() const;
  Extended& operator+=(long double delta) { return *this = Value() + delta; }

  std::array<uint8_t, 10> Bytes() const { return bytes_; }
  static Extended FromBytes(const uint8_t* bytes);

  // Compares encodings, not values (==, through long double, compares values; NaN is unequal to itself).
  bool SameBytes(const Extended& other) const { return bytes_ == other.bytes_; }

 private:
  std::array<uint8_t, 10> bytes_{};
};

// Length byte plus 128 character bytes; the bytes past the length are kept so a rewrite is byte-identical.
struct ShortString {
  uint8_t Length = 0;
  std::array<char, 128> Chars{};

  std::string Str() const;
  // Longer texts are cut at 128 characters; bytes past the new length stay as they were.
  void Assign(const std::string& text);
};

struct BarrelSpec {
  Extended X, Y, PushX, PushY;
};

struct AnchorSpec {
  Extended X, Y;
  std::array<uint8_t, 4> Reserved{};
};

struct BoardSpec {
  Extended X, Y, Length, Angle;
};

constexpr int MaxBarrels = 20;
constexpr int MaxAnchors = 50;
constexpr int MaxBoards = 100;

struct LevelRecord {
  Extended Width, Height, Budget, GravityY, WallThickness, AimX, AimY;
  std::array<uint8_t, 2> Reserved1{};
  int32_t BarrelCount = 0, AnchorCount = 0, BoardCount = 0;
  ShortString BackgroundPicture, WallPicture;
  std::array<uint8_t, 2> Reserved2{};
  std::array<BarrelSpec, MaxBarrels> Barrels{};
  std::array<AnchorSpec, MaxAnchors> Anchors{};
  std::array<BoardSpec, MaxBoards> Boards{};
  std::array<Extended, 3> Stock{};  // wood, iron, steel
  uint8_t Locked = 0, Done = 0;     // raw bytes: any non-zero value is true
  Extended Time;
  std::array<uint8_t, 6> Reserved3{};

  // The raw counts stay untouched so a rewrite is byte-identical; every user goes through these, which keep a
  // damaged count inside the arrays.
  int BarrelsUsed() const;
  int AnchorsUsed() const;
  int BoardsUsed() const;

  bool IsDone() const { return Done != 0; }
  void SetDone(bool done) { Done = done ? 1 : 0; }
  bool IsLocked() const { return Locked != 0; }
  void SetLocked(bool locked) { Locked = locked ? 1 : 0; }
};

constexpr size_t LevelRecordSize = 6392;

namespace level {

LevelRecord DecodeLevelRecord(const uint8_t* bytes);
std::array<uint8_t, LevelRecordSize> EncodeLevelRecord(const LevelRecord& record);

// Paths are written the game's way ("levels\level01.lvl"). Both raise EInOutError naming the file.
// Reading takes the first record of a file that may be longer; a missing or short file is an error.
LevelRecord ReadLevelFile(const std::string& path);
// Replaces the file through a temporary file and a rename, so a failure or crash at any moment leaves either
// the old record or the new one, never a torn file. A read-only level file is refused, not replaced.
void WriteLevelFile(const std::string& path, const LevelRecord& record);

}  // namespace level
