#pragma once
// The header of a BMP picture, checked before anything decodes it: a few damaged bytes must not make the
// decoder ask for gigabytes. Paths are written the game's way ("data\logo.bmp").
#include <string>

constexpr int MaxPictureSide = 8192;

namespace os {

// Raises EInOutError `Picture file "<path>": <what is wrong>` unless the file is a BMP picture of at most
// MaxPictureSide pixels each way, with a known pixel format, long enough for the pixels it claims.
void CheckPictureFile(const std::string& path);

// The same check without the error: for drawing code, which shows nothing for a bad picture.
bool PictureFileFits(const std::string& path);

}  // namespace os
