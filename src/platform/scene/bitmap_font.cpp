#include "platform/scene/bitmap_font.h"

void TGLBitmapFont::LoadFromFile(const std::string& fileName) {
  // Read first: a damaged file raises and leaves the font as it was.
  BitmapFontFile data = BitmapFontFile::Load(fileName);
  Data = std::move(data);
  FileName = fileName;
  Loaded = true;
}

int TGLBitmapFont::TextWidth(const std::string& cp1250) const {
  return Loaded ? Data.TextWidth(cp1250) : 0;
}
