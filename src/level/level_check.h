#pragma once
// Checking a decoded level record before anything is built from it: every number finite and within
// LevelLimits, the counts within the arrays, the picture names inside the data folder.
#include <cstddef>
#include <optional>
#include <string>

#include "level/level_record.h"

// What is wrong with a record: the field's bytes in the record and a sentence that names the field.
struct LevelFault {
  size_t Offset = 0;
  size_t Size = 0;
  std::string What;  // e.g. "gravity is not a number"
};

namespace level {

// The first faulty field in record order, or none.
std::optional<LevelFault> FindLevelFault(const LevelRecord& record);

// Raises EInOutError `Level file "<file>": <what>` for the first faulty field.
void CheckLevelRecord(const LevelRecord& record, const std::string& file);

// The text form of a level (level_text.h) parsed, then checked like this: a value the game would refuse
// raises EConvertError "<sourceName>:<line>: <what is wrong>" with the line that set it.
LevelRecord CompileLevelText(const std::string& text, const std::string& sourceName);

// A picture name a level may hold: empty (no picture), or a relative path below "data" ("data\back01.bmp")
// with no ".." step and no control characters.
bool IsLevelPictureName(const std::string& name);

}  // namespace level
