#pragma once
// Reading a level file for play: the record, refused before anything of the level on show is touched.
#include <string>

#include "level/level_record.h"

namespace level {

// The record of the level file, refused (EInOutError) if it cannot be read or holds numbers the physics
// engine cannot take. A missing picture only shows as none; a damaged one is refused before its decoder asks
// for gigabytes.
LevelRecord ReadCheckedLevel(const std::string& path);

}  // namespace level
