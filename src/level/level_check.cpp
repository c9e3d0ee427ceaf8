/*
 * Judges a decoded level record by its numbers, counts and picture names, without touching the
 * disk. The checks run in the order of the fields in the file, and only the first complaint is
 * kept, as a byte range in the record plus a sentence naming the field. Width and height must pass
 * before positions are looked at, because the allowed positions are computed from them. One entry
 * point returns the fault, the other raises it with the file's name.
 */
#include "level/level_check.h"

#include <cmath>

#include "level/level_limits.h"
#include "level/level_text.h"
#include "platform/os/errors.h"

namespace {

// Field offsets in the record.
constexpr size_t kWidth = 0, kHeight = 10, kBudget = 20, kGravity = 30, kWall = 40, kAimX = 50, kAimY = 60;
// The seven 10-byte numbers end at 70 and two reserved bytes follow, so the counts start at 72.
constexpr size_t kBarrelCount = 72, kAnchorCount = 76, kBoardCount = 80;
constexpr size_t kBackground = 84, kWallPicture = 213;
constexpr size_t kBarrels = 344, kAnchors = 1144, kBoards = 2344, kStock = 6344, kTime = 6376;

// ExtendedText gives the shortest decimal that reads back to the same encoding, so a value just
// past a bound is not shown rounded onto it.
std::string Number(long double value) {
  return level::ExtendedText(Extended(value));
}

// Control bytes would garble the message; everything else is shown as the file holds it.
std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

// Serves one record once: it holds a reference, so the record must outlive it, and fault_ is not
// reset between runs.
class Checker {
 public:
  explicit Checker(const LevelRecord& record) : r_(record) {}

  std::optional<LevelFault> Run() {
    const long double w = r_.Width, h = r_.Height;
    Positive(r_.Width, kWidth, "width", LevelLimits::MaxSize);
    Positive(r_.Height, kHeight, "height", LevelLimits::MaxSize);
    Within(r_.Budget, kBudget, "budget", -LevelLimits::MaxAmount, LevelLimits::MaxAmount);
    Within(r_.GravityY, kGravity, "gravity", -LevelLimits::MaxGravity, LevelLimits::MaxGravity);
    Within(r_.WallThickness, kWall, "wall thickness", 0, LevelLimits::MaxWallThickness);
    if (fault_) return fault_;  // the positions below are measured against a sound box

    // A level 16 wide allows x from -108 to 108: half the width plus the margin of 100.
    const long double reachX = w / 2 + LevelLimits::PositionMargin;
    const long double reachY = h / 2 + LevelLimits::PositionMargin;
    // A point's y is stored right behind its x, hence the 10 bytes between the two offsets.
    auto at = [&](const Extended& x, const Extended& y, size_t offset, const std::string& name) {
      Within(x, offset, name + " x", -reachX, reachX);
      Within(y, offset + 10, name + " y", -reachY, reachY);
    };
    at(r_.AimX, r_.AimY, kAimX, "goal");
    Count(r_.BarrelCount, kBarrelCount, "barrel count", MaxBarrels);
    Count(r_.AnchorCount, kAnchorCount, "anchor count", MaxAnchors);
    Count(r_.BoardCount, kBoardCount, "board count", MaxBoards);
    Picture(r_.BackgroundPicture, kBackground, "background picture");
    Picture(r_.WallPicture, kWallPicture, "wall picture");
    // BarrelsUsed clamps the count, so the loop stays inside the array even when the count check
    // above has just failed. Entries past the count are not looked at.
    for (int i = 0; i < r_.BarrelsUsed(); ++i) {
      const BarrelSpec& b = r_.Barrels[i];
      // A barrel is four 10-byte numbers: the third one starts at 344 + 80 = 424 and its push x at
      // 444.
      const size_t offset = kBarrels + 40 * static_cast<size_t>(i);
      const std::string name = "barrel " + std::to_string(i + 1);
      at(b.X, b.Y, offset, name);
      Within(b.PushX, offset + 20, name + " push x", -LevelLimits::MaxPush, LevelLimits::MaxPush);
      Within(b.PushY, offset + 30, name + " push y", -LevelLimits::MaxPush, LevelLimits::MaxPush);
    }
    // An anchor takes 24 bytes, two numbers and four reserved bytes.
    for (int i = 0; i < r_.AnchorsUsed(); ++i)
      at(r_.Anchors[i].X, r_.Anchors[i].Y, kAnchors + 24 * static_cast<size_t>(i),
         "anchor " + std::to_string(i + 1));
    for (int i = 0; i < r_.BoardsUsed(); ++i) {
      const BoardSpec& b = r_.Boards[i];
      const size_t offset = kBoards + 40 * static_cast<size_t>(i);
      const std::string name = "board " + std::to_string(i + 1);
      at(b.X, b.Y, offset, name);
      Within(b.Length, offset + 20, name + " length", 0, LevelLimits::MaxBoardLength);
      Within(b.Angle, offset + 30, name + " angle", -LevelLimits::MaxAngle, LevelLimits::MaxAngle);
    }
    static const char* const kMaterials[] = {"wood", "iron", "steel"};
    for (size_t i = 0; i < 3; ++i)
      Within(r_.Stock[i], kStock + 10 * i, std::string(kMaterials[i]) + " stock", -LevelLimits::MaxAmount,
             LevelLimits::MaxAmount);
    Within(r_.Time, kTime, "time", 0, LevelLimits::MaxTime);
    return fault_;
  }

 private:
  // Later faults are dropped while the checks run on, so the order of the calls in Run decides
  // which one is reported.
  void Fail(size_t offset, size_t size, const std::string& what) {
    if (!fault_) fault_ = LevelFault{offset, size, what};
  }

  // NaN has to be caught here: it compares false with both bounds, so the range tests would let it
  // through.
  bool Finite(const Extended& field, size_t offset, const std::string& name) {
    const long double value = field;
    if (std::isnan(value)) {
      Fail(offset, 10, name + " is not a number");
      return false;
    }
    if (std::isinf(value)) {
      Fail(offset, 10, name + " is infinite");
      return false;
    }
    return true;
  }

  void Within(const Extended& field, size_t offset, const std::string& name, long double low,
              long double high) {
    if (!Finite(field, offset, name)) return;
    const long double value = field;
    if (value < low || value > high)
      Fail(offset, 10, name + " is " + Number(value) + ", outside " + Number(low) + " to " + Number(high));
  }

  // Unlike Within, this refuses the lower end itself: a width of 0 is a fault.
  void Positive(const Extended& field, size_t offset, const std::string& name, long double high) {
    if (!Finite(field, offset, name)) return;
    const long double value = field;
    if (value <= 0 || value > high)
      Fail(offset, 10, name + " is " + Number(value) + ", it must be above 0 and at most " + Number(high));
  }

  void Count(int32_t count, size_t offset, const std::string& name, int capacity) {
    if (count < 0 || count > capacity)
      Fail(offset, 4, name + " is " + std::to_string(count) + ", outside 0 to " + std::to_string(capacity));
  }

  void Picture(const ShortString& picture, size_t offset, const std::string& name) {
    // Str() cuts the text at 128 characters, so a length byte of 200 would go unnoticed if the
    // name were tested first.
    if (picture.Length > picture.Chars.size()) {
      Fail(offset, 129, name + " has a length of " + std::to_string(picture.Length) + ", more than 128");
      return;
    }
    if (!level::IsLevelPictureName(picture.Str()))
      Fail(offset, 129, name + " \"" + Printable(picture.Str()) + "\" is not a file inside the data folder");
  }

  const LevelRecord& r_;
  std::optional<LevelFault> fault_;
};

}  // namespace

namespace level {

std::optional<LevelFault> FindLevelFault(const LevelRecord& record) {
  return Checker(record).Run();
}

void CheckLevelRecord(const LevelRecord& record, const std::string& file) {
  if (const auto fault = FindLevelFault(record))
    throw EInOutError("Level file \"" + file + "\": " + fault->What);
}

bool IsLevelPictureName(const std::string& name) {
  if (name.empty()) return true;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  // Split at both kinds of separator: the game turns backslashes into slashes when it opens the file.
  std::string step;
  int steps = 0;
  bool first = true;
  // Running one past the end closes the last step as if a separator followed it. "data\back01.bmp"
  // gives the steps "data" and "back01.bmp".
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '\\' && name[i] != '/') {
      step += name[i];
      continue;
    }
    if (first && step != "data") return false;  // also refuses an absolute path, whose first step is empty
    if (step == "..") return false;
    // Doubled separators leave empty steps, which do not count.
    if (!step.empty()) ++steps;
    first = false;
    step.clear();
  }
  const char last = name.back();
  // "data" alone has one step and is refused; "data\sub\" has two but ends in a separator, so it
  // names no file.
  return steps >= 2 && last != '\\' && last != '/';
}

}  // namespace level
