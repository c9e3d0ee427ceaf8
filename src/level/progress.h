#pragma once
// The player's results kept in the level files: the progress line, saving, unlocking, finding the level to
// play and clearing all results. Paths are relative to the game folder (the working folder).
#include <cstdint>
#include <optional>
#include <string>

#include "level/level_record.h"

class LanguageTable;

struct ProgressSummary {
  int32_t LevelsDone = 0;
  long double TotalTime = 0;
  std::string TotalTimeText;  // hh:mm:ss, more hour digits when needed
};

namespace level {

// Reads the eleven level files in order; the first missing or short one raises EInOutError.
ProgressSummary ReadProgress();
// "<PROGRESS>: done/11 - <TIME>: hh:mm:ss"
std::string ProgressLine(const LanguageTable& texts, const ProgressSummary& summary);

void SaveLevel(const std::string& path, const LevelRecord& record);
// Clears Locked in the level file of index n; an index past the last level unlocks nothing.
void UnlockLevel(int n);
// The first level (0..10) whose Done is clear, or none when every level is done.
std::optional<int> FindFirstUnfinished();
// For every level in order: Done cleared, Locked set except for the first, Time zero, every other byte kept.
// Stops at the first file that fails; the files before it stay rewritten.
void ResetProgressFiles();

// The level clock as shown: h:mm:ss, seconds truncated (725.9 -> "0:12:05").
std::string LevelTimeText(long double seconds);

}  // namespace level
