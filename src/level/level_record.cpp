#include "level/level_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "platform/os/errors.h"
#include "platform/os/file_write.h"
#include "platform/os/game_paths.h"

namespace {

constexpr int kExponentBias = 16383;
constexpr int kExponentAllOnes = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
// Exponent field 0 scales the significand by 2^(1 - bias - 63).
constexpr int kDenormalScale = kExponentBias + 62;

uint64_t LoadU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void StoreU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rounds a non-negative value that is already scaled to significand units (the host's long double may carry
// more than 64 significant bits).
uint64_t RoundedSignificand(long double scaled, int& exponent) {
  scaled = std::nearbyint(scaled);
  if (scaled >= std::ldexp(1.0L, 64)) {
    ++exponent;
    return kIntegerBit;
  }
  return static_cast<uint64_t>(scaled);
}

}  // namespace

Extended::Extended(long double value) {
  const bool negative = std::signbit(value);
  uint64_t significand = 0;
  int exponent = 0;
  if (std::isnan(value)) {
    exponent = kExponentAllOnes;
    significand = kIntegerBit | (kIntegerBit >> 1);  // the FPU's default quiet NaN
  } else if (std::isinf(value)) {
    exponent = kExponentAllOnes;
    significand = kIntegerBit;
  } else if (value != 0) {
    const long double magnitude = std::fabs(value);
    int e = 0;
    // magnitude = fraction * 2^e, fraction in [0.5, 1)
    const long double fraction = std::frexp(magnitude, &e);
    exponent = e - 1 + kExponentBias;
    if (exponent >= 1) {
      significand = RoundedSignificand(std::ldexp(fraction, 64), exponent);
    } else {
      // Below the normal range the exponent field is 0 and the integer bit is clear; rounding up to the
      // integer bit gives the smallest normal number.
      exponent = 0;
      significand = RoundedSignificand(std::ldexp(magnitude, kDenormalScale), exponent);
      if (significand & kIntegerBit) exponent = 1;
    }
    if (exponent >= kExponentAllOnes) {
      exponent = kExponentAllOnes;
      significand = kIntegerBit;
    }
  }
  StoreU64(bytes_.data(), significand);
  const unsigned top = static_cast<unsigned>(exponent) | (negative ? 0x8000u : 0u);
  bytes_[8] = static_cast<uint8_t>(top);
  bytes_[9] = static_cast<uint8_t>(top >> 8);
}

long double Extended::Value() const {
  const uint64_t significand = LoadU64(bytes_.data());
  const int exponent = (bytes_[8] | (bytes_[9] << 8)) & kExponentAllOnes;
  const bool negative = (bytes_[9] & 0x80) != 0;
  long double magnitude;
  if (exponent == kExponentAllOnes) {
    // Only an integer bit with an empty fraction is infinity; everything else there is some NaN.
    magnitude = significand == kIntegerBit ? std::numeric_limits<long double>::infinity()
                                           : std::numeric_limits<long double>::quiet_NaN();
  } else if (exponent == 0) {
    // Denormals, and pseudo-denormals (integer bit set), which the FPU reads with exponent 1: same value.
    magnitude = std::ldexp(static_cast<long double>(significand), -kDenormalScale);
  } else if (!(significand & kIntegerBit)) {
    // Unnormals are invalid operands for the FPU; arithmetic on them yields NaN.
    magnitude = std::numeric_limits<long double>::quiet_NaN();
  } else {
    magnitude = std::ldexp(static_cast<long double>(significand), exponent - kExponentBias - 63);
  }
  return negative ? -magnitude : magnitude;
}

Extended Extended::FromBytes(const uint8_t* bytes) {
  Extended e;
  std::copy(bytes, bytes + 10, e.bytes_.begin());
  return e;
}

std::string ShortString::Str() const {
  return std::string(Chars.data(), std::min<size_t>(Length, Chars.size()));
}

void ShortString::Assign(const std::string& text) {
  const size_t n = std::min(text.size(), Chars.size());
  Length = static_cast<uint8_t>(n);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), Chars.begin());
}

int LevelRecord::BarrelsUsed() const {
  return std::clamp<int32_t>(BarrelCount, 0, MaxBarrels);
}
int LevelRecord::AnchorsUsed() const {
  return std::clamp<int32_t>(AnchorCount, 0, MaxAnchors);
}
int LevelRecord::BoardsUsed() const {
  return std::clamp<int32_t>(BoardCount, 0, MaxBoards);
}

namespace {

// One walk over the record's fields in file order, shared by decoding and encoding so the two can never
// disagree about an offset.
template <typename Io, typename Record>
void VisitRecord(Io& io, Record& r) {
  io(r.Width), io(r.Height), io(r.Budget), io(r.GravityY), io(r.WallThickness), io(r.AimX), io(r.AimY);
  io(r.Reserved1);
  io(r.BarrelCount), io(r.AnchorCount), io(r.BoardCount);
  io(r.BackgroundPicture), io(r.WallPicture);
  io(r.Reserved2);
  for (auto& b : r.Barrels) io(b.X), io(b.Y), io(b.PushX), io(b.PushY);
  for (auto& a : r.Anchors) io(a.X), io(a.Y), io(a.Reserved);
  for (auto& b : r.Boards) io(b.X), io(b.Y), io(b.Length), io(b.Angle);
  for (auto& s : r.Stock) io(s);
  io(r.Locked), io(r.Done);
  io(r.Time);
  io(r.Reserved3);
}

struct Decoder {
  const uint8_t* p;
  size_t at = 0;
  void operator()(Extended& e) {
    e = Extended::FromBytes(p + at);
    at += 10;
  }
  void operator()(int32_t& v) {
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | p[at + i];
    v = static_cast<int32_t>(u);
    at += 4;
  }
  void operator()(uint8_t& v) { v = p[at++]; }
  template <size_t N>
  void operator()(std::array<uint8_t, N>& a) {
    std::copy(p + at, p + at + N, a.begin());
    at += N;
  }
  void operator()(ShortString& s) {
    s.Length = p[at];
    std::copy(p + at + 1, p + at + 129, reinterpret_cast<uint8_t*>(s.Chars.data()));
    at += 129;
  }
};

struct Encoder {
  uint8_t* p;
  size_t at = 0;
  void operator()(const Extended& e) {
    const auto b = e.Bytes();
    std::copy(b.begin(), b.end(), p + at);
    at += 10;
  }
  void operator()(const int32_t& v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(u >> (8 * i));
    at += 4;
  }
  void operator()(const uint8_t& v) { p[at++] = v; }
  template <size_t N>
  void operator()(const std::array<uint8_t, N>& a) {
    std::copy(a.begin(), a.end(), p + at);
    at += N;
  }
  void operator()(const ShortString& s) {
    p[at] = s.Length;
    const auto* chars = reinterpret_cast<const uint8_t*>(s.Chars.data());
    std::copy(chars, chars + 128, p + at + 1);
    at += 129;
  }
};

[[noreturn]] void Fail(const std::string& file, const std::string& what, int err = 0) {
  std::string message = "Level file \"" + file + "\": " + what;
  if (err != 0) message += " (" + std::string(std::strerror(err)) + ")";
  throw EInOutError(message);
}

}  // namespace

namespace level {

LevelRecord DecodeLevelRecord(const uint8_t* bytes) {
  LevelRecord record;
  Decoder decoder{bytes};
  VisitRecord(decoder, record);
  return record;
}

std::array<uint8_t, LevelRecordSize> EncodeLevelRecord(const LevelRecord& record) {
  std::array<uint8_t, LevelRecordSize> bytes{};
  Encoder encoder{bytes.data()};
  VisitRecord(encoder, record);
  return bytes;
}

LevelRecord ReadLevelFile(const std::string& path) {
  const std::string file = os::GamePath(path);
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(file, "cannot open", errno);
  std::array<uint8_t, LevelRecordSize> bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      Fail(file, "cannot read", err);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got < bytes.size())
    Fail(file, "too short: " + std::to_string(got) + " of " + std::to_string(LevelRecordSize) + " bytes");
  return DecodeLevelRecord(bytes.data());
}

void WriteLevelFile(const std::string& path, const LevelRecord& record) {
  const std::string file = os::GamePath(path);
  const auto bytes = EncodeLevelRecord(record);

  // A file the player made read-only stays untouched, even for a user whom the system would let write.
  struct stat old {};
  const bool exists = stat(file.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) Fail(file, "cannot write", errno);
  if (exists) {
    if (!S_ISREG(old.st_mode)) Fail(file, "cannot write: not a regular file");
    if ((old.st_mode & 0222) == 0) Fail(file, "cannot write: the file is read-only");
    if (access(file.c_str(), W_OK) != 0) Fail(file, "cannot write", errno);
  }

  // Replace what a symbolic link points at, not the link.
  std::string target = file;
  struct stat entry {};
  if (exists && lstat(file.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
    if (char* real = realpath(file.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }

  // Keep the player's permissions on the new file.
  if (const auto failure = os::ReplaceFile(target, bytes.data(), bytes.size(),
                                           exists ? std::optional<mode_t>(old.st_mode) : std::nullopt))
    Fail(file, failure->What, failure->Error);
}

}  // namespace level
