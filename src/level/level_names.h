#pragma once
// The eleven level files in playing order, and where they live.
#include <array>
#include <string>

constexpr int LevelCount = 11;

extern const std::array<std::string, LevelCount> LevelNames;

namespace level {

// "levels\" + LevelNames[index], written the game's way (see GamePath). index must be 0..10.
std::string LevelPath(int index);

}  // namespace level
