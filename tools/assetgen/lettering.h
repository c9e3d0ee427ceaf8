#pragma once
// Setting text on pictures: lines with alignment, shadow, outline and gradient fill, and word wrapping.
#include <optional>
#include <string>
#include <vector>

#include "canvas.h"
#include "typeface.h"

enum class Align { Left, Centre, Right };

struct TextStyle {
  Typeface* Face = nullptr;
  int Size = 16;  // pixels per em
  Rgba Colour{1, 1, 1, 1};
  std::optional<Gradient> Fill;  // top-to-bottom over the cap height, replaces Colour when set
  float OutlineWidth = 0;
  Rgba OutlineColour{0, 0, 0, 1};
  float ShadowOpacity = 0;
  int ShadowDx = 1, ShadowDy = 1, ShadowBlur = 0;
  Rgba ShadowColour{0, 0, 0, 1};
};

// Draws one line with its baseline at y; x is the line's left end, centre or right end. Returns the advance.
int DrawText(Canvas& canvas, const TextStyle& style, float x, float y, const std::string& utf8,
             Align align = Align::Left);
int MeasureText(const TextStyle& style, const std::string& utf8);
// Breaks a paragraph at spaces into lines no wider than maxWidth (a single long word stays whole).
std::vector<std::string> WrapText(const TextStyle& style, const std::string& utf8, int maxWidth);
