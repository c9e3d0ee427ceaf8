#pragma once
// Saving a snapshot of the frame as a 32-bit Windows BMP file (screenshots).
#include <string>

#include "platform/scene/viewer.h"

// Writes the picture to path (the game's way of writing paths is accepted, "scshots\0001.bmp"). Raises
// EInOutError naming the file when it cannot be created or written, e.g. when its folder is missing.
void SaveSnapshotBmp(const TSnapshot& snapshot, const std::string& path);
