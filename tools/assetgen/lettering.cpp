/*
 * Sets text on a canvas as coverage masks and splits paragraphs by measured width. DrawText
 * renders a line through the style's typeface, then stacks shadow, outline and fill built from
 * that one mask, while WrapText asks MeasureText for widths. The style's Face must be set before
 * any call.
 */
#include "lettering.h"

#include <sstream>

int MeasureText(const TextStyle& style, const std::string& utf8) {
  return style.Face->Measure(utf8, style.Size);
}

int DrawText(Canvas& canvas, const TextStyle& style, float x, float y, const std::string& utf8, Align align) {
  Typeface::Line line = style.Face->Render(utf8, style.Size);
  float start = align == Align::Left     ? x
                : align == Align::Centre ? x - line.Advance / 2.0f
                                         : x - line.Advance;
  if (line.Coverage.Width == 0) return line.Advance;

  // Leaves room for the outline and the blur to spread past the glyphs: outline 3 and blur 2 give
  // 3 + 6 + 2 = 11 pixels a side, which left and top subtract again.
  int border = int(std::ceil(style.OutlineWidth)) + 3 * style.ShadowBlur + 2;
  Mask glyphs = line.Coverage.Padded(border);
  int left = int(std::lround(start)) - line.OriginX - border;
  int top = int(std::lround(y)) - line.Baseline - border;

  Mask body = style.OutlineWidth > 0 ? glyphs.Dilated(style.OutlineWidth) : glyphs;
  if (style.ShadowOpacity > 0) {
    Mask shadow = body;
    shadow.Blur(style.ShadowBlur);
    canvas.DrawMask(shadow, left + style.ShadowDx, top + style.ShadowDy, style.ShadowColour,
                    style.ShadowOpacity);
  }
  if (style.OutlineWidth > 0) canvas.DrawMask(body, left, top, style.OutlineColour);
  if (style.Fill) {
    float capTop = y - style.Size * 0.73f, capHeight = style.Size * 0.73f;
    const Gradient& fill = *style.Fill;
    canvas.DrawMask(glyphs, left, top, [&](float, float py) { return fill.At((py - capTop) / capHeight); });
  } else {
    canvas.DrawMask(glyphs, left, top, style.Colour);
  }
  return line.Advance;
}

std::vector<std::string> WrapText(const TextStyle& style, const std::string& utf8, int maxWidth) {
  std::vector<std::string> lines;
  std::istringstream words(utf8);
  std::string current;
  for (std::string word; words >> word;) {
    std::string candidate = current.empty() ? word : current + " " + word;
    // The empty check keeps a first word wider than maxWidth from pushing an empty line before it.
    if (!current.empty() && MeasureText(style, candidate) > maxWidth) {
      lines.push_back(current);
      current = word;
    } else {
      current = candidate;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}
