#pragma once
// A bitmap font of Windows-1250 glyphs 32..255 loaded from a .gsf file.
#include <string>

#include "platform/scene/bitmap_font_file.h"
#include "platform/scene/scene_types.h"

class TGLBitmapFont {
 public:
  std::string FileName;
  BitmapFontFile Data;
  bool Loaded = false;
  // Raises EInOutError for a missing or damaged file.
  void LoadFromFile(const std::string& fileName);
  int TextWidth(const std::string& cp1250) const;
  int LineHeight() const { return Data.LineHeight; }
};
