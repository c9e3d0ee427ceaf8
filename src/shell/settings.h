#pragma once
// The launcher's remembered choices, "kroll.ini": RESOLUTION=n, BPP=n and LANGUAGE=CZ|EN lines.
#include <string>
#include <vector>

#include "text/key_value_lines.h"  // ValueOfKey

struct LauncherSettings {
  int Resolution = 2;  // index into the resolution list
  int Depth = 0;       // index into the colour depth list
  bool Czech = true;
};

namespace shell {

// One guarded step: a missing or unreadable file, or RESOLUTION or BPP missing or not a whole number, gives
// all three defaults. Indices are returned as read, even outside the lists; the launcher decides what they
// select. The path is written the game's way (see GamePath).
LauncherSettings ReadSettings(const std::string& path);

// Replaces the file with the three lines (CR LF ends). EInOutError naming the file when that fails.
void WriteSettings(const std::string& path, int resolutionIndex, int depthIndex, bool czech);

}  // namespace shell
