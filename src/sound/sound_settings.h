#pragma once
// The player's sound settings, kept in "sound.ini" in the player's own folder beside kroll.ini (whose lines
// are the launcher's): VOLUME=0..100 and MUTED=0|1.
#include <string>

namespace sound {

inline constexpr const char* SettingsFile = "sound.ini";

struct TSoundSettings {
  int Volume = 80;  // percent
  bool Muted = false;
};

// A missing file gives the defaults; blanks around keys and values do not count (as in every settings file);
// a value that is missing or no whole number keeps its default, a volume
// out of 0..100 is brought into it. Never throws. The path is written the game's way (see os::GamePath).
TSoundSettings ReadSettings(const std::string& path);
// Replaces the file with both lines (CR LF ends). EInOutError naming the file when that fails.
void WriteSettings(const std::string& path, const TSoundSettings& settings);

}  // namespace sound
