/*
 * Reads a level file and lets its record through only after its fields and pictures have been
 * checked.
 */
#include "level/level_loading.h"

#include "level/level_check.h"
#include "platform/os/game_paths.h"
#include "platform/os/picture_header.h"

namespace level {

LevelRecord ReadCheckedLevel(const std::string& path) {
  LevelRecord record = ReadLevelFile(path);
  CheckLevelRecord(record, os::GamePath(path));
  // The names are tested above before they reach the disk.
  for (const ShortString* picture : {&record.BackgroundPicture, &record.WallPicture})
    if (os::FileExists(picture->Str())) os::CheckPictureFile(picture->Str());
  return record;
}

}  // namespace level
