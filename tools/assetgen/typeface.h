#pragma once
// A FreeType face of the DejaVu family: measures and rasterises UTF-8 lines into coverage masks for the
// pictures.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "canvas.h"

// Debian's fonts-dejavu-core; DejaVu Sans stands in for Verdana.
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kDejaVuSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

std::u32string DecodeUtf8(const std::string& utf8);

class Typeface {
 public:
  explicit Typeface(const std::string& file);
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  struct Metrics {
    int Ascent, Descent, LineHeight;  // pixels; Descent is positive below the baseline
  };
  Metrics MetricsAt(int px);
  // Advance width of a line in pixels.
  int Measure(const std::string& utf8, int px);

  // One rasterised line: the mask covers every inked pixel; the pen started at OriginX and the baseline is
  // row Baseline of the mask (both may lie outside the mask for odd glyphs).
  struct Line {
    Mask Coverage;
    int OriginX = 0, Baseline = 0, Advance = 0;
  };
  Line Render(const std::string& utf8, int px);

  FT_Face Face() { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};
