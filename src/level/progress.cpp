/*
 * Gathers and changes the player's results directly in the level files, keeping no state between
 * calls. Changes to single fields read the whole record, alter it and write it back, so the design
 * survives. Both clock texts come from ClockText and differ only in their pattern.
 */
#include "level/progress.h"

#include <cmath>

#include "level/level_names.h"
#include "text/language_table.h"
#include "text/text_format.h"

namespace {

// Truncates toward zero. A damaged file may hold NaN or a huge time; those give 0 or a clamped number instead
// of an undefined conversion.
long long Truncated(long double value) {
  if (std::isnan(value)) return 0;
  // Just below the largest long long, about 9.22e18, so the cast stays in range; infinities are
  // caught by the same two tests.
  constexpr long double limit = 9e18L;
  if (value >= limit) return static_cast<long long>(limit);
  if (value <= -limit) return -static_cast<long long>(limit);
  return static_cast<long long>(value);
}

// Each step takes off the units already counted: 3725.9 gives 1 hour, leaving 125.9, then 2
// minutes, leaving 5.9, shown as 5 seconds.
std::string ClockText(long double seconds, const char* pattern) {
  const long long hours = Truncated(seconds / 3600);
  const long long minutes = Truncated((seconds - hours * 3600.0L) / 60);
  const long long rest = Truncated(seconds - hours * 3600.0L - minutes * 60.0L);
  return text::Format(pattern, {hours, minutes, rest});
}

}  // namespace

namespace level {

ProgressSummary ReadProgress() {
  ProgressSummary summary;
  for (int i = 0; i < LevelCount; ++i) {
    const LevelRecord level = ReadLevelFile(LevelPath(i));
    if (level.IsDone()) summary.LevelsDone += 1;
    // Time is added for unfinished levels too, not only for those counted as done.
    summary.TotalTime += level.Time;
  }
  summary.TotalTimeText = ClockText(summary.TotalTime, "%.2d:%.2d:%.2d");
  return summary;
}

std::string ProgressLine(const LanguageTable& texts, const ProgressSummary& summary) {
  return text::Format("%s: %d/%d - %s: %s",
                      {texts.Text("PROGRESS"), static_cast<long long>(summary.LevelsDone),
                       static_cast<long long>(LevelCount), texts.Text("TIME"), summary.TotalTimeText});
}

void SaveLevel(const std::string& path, const LevelRecord& record) {
  WriteLevelFile(path, record);
}

void UnlockLevel(int n) {
  // Keeps an index outside the levels from reaching LevelPath.
  if (n < 0 || n >= LevelCount) return;
  LevelRecord level = ReadLevelFile(LevelPath(n));
  level.SetLocked(false);
  WriteLevelFile(LevelPath(n), level);
}

std::optional<int> FindFirstUnfinished() {
  // Reading stops at the first unfinished level, so a missing file after it goes unnoticed here.
  for (int i = 0; i < LevelCount; ++i)
    if (!ReadLevelFile(LevelPath(i)).IsDone()) return i;
  return std::nullopt;
}

void ResetProgressFiles() {
  for (int i = 0; i < LevelCount; ++i) {
    LevelRecord level = ReadLevelFile(LevelPath(i));
    level.SetDone(false);
    // Only index 0 stays open, so there is a level to start from after a reset.
    level.SetLocked(i > 0);
    level.Time = Extended();
    WriteLevelFile(LevelPath(i), level);
  }
}

std::string LevelTimeText(long double seconds) {
  return ClockText(seconds, "%.1d:%.2d:%.2d");
}

}  // namespace level
