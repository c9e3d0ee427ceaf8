#pragma once
// The game's version as the build names it (the package's version too).
namespace level {
const char* GameVersion();
}
