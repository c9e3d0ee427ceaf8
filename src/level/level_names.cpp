/*
 * Keeps the level order and builds paths from it; at() raises std::out_of_range for an index
 * outside the table.
 */
#include "level/level_names.h"

const std::array<std::string, LevelCount> LevelNames = {
    "level01.lvl", "level02.lvl", "level03.lvl", "level04.lvl", "level05.lvl", "level06.lvl",
    "level07.lvl", "level08.lvl", "level09.lvl", "level10.lvl", "level11.lvl"};

namespace level {

std::string LevelPath(int index) {
  return "levels\\" + LevelNames.at(static_cast<size_t>(index));
}

}  // namespace level
