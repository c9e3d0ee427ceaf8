/*
 * Turns strings into textured quads, one for each glyph that has pixels, and hands them to the
 * sprite batch. Drawing in a box and drawing from a top-left corner both reduce to anchored
 * drawing, which gets the font's atlas, selects it in the batch and then places line after line.
 * Counting, measuring and drawing split the text with the same walker, so they agree on where
 * lines begin and end.
 */
#include "platform/render/text_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/render/sprite_batch.h"
#include "platform/render/texture_cache.h"
#include "platform/scene/bitmap_font.h"

namespace {

// Calls f(begin, end) for each line of the text.
template <class F>
void ForEachLine(const std::string& text, F f) {
  // An empty text still gives one empty line, and a break at the very end gives an empty last
  // line, so "a" followed by LF counts as two. CR LF is one break because the LF is stepped over.
  const char* p = text.data();
  const char* end = p + text.size();
  const char* start = p;
  while (p < end) {
    if (*p == '\r' || *p == '\n') {
      f(start, p);
      if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
      start = p + 1;
    }
    ++p;
  }
  f(start, end);
}

int LineWidth(const BitmapFontFile& data, const char* begin, const char* end) {
  int width = 0;
  // The cast matters where char is signed: codes from 128 up would otherwise index before the
  // array.
  for (const char* p = begin; p < end; ++p) width += data.Glyphs[static_cast<unsigned char>(*p)].Advance;
  return width;
}

// Whole pixels keep unscaled glyphs sharp: each texel lands on one pixel.
float Snap(float v, float scale) {
  return scale == 1 ? std::floor(v + 0.5f) : v;
}

}  // namespace

int TextDrawing::LineCount(const std::string& text) {
  int count = 0;
  ForEachLine(text, [&](const char*, const char*) { ++count; });
  return count;
}

int TextDrawing::BlockWidth(const TGLBitmapFont& font, const std::string& text) {
  int width = 0;
  ForEachLine(text,
              [&](const char* b, const char* e) { width = std::max(width, LineWidth(font.Data, b, e)); });
  return width;
}

void TextDrawing::DrawLine(const TGLBitmapFont& font, const char* begin, const char* end, float x, float y,
                           TColor colour, float scale) {
  const BitmapFontFile& data = font.Data;
  // These turn atlas texels into 0..1 texture coordinates. The divisions rely on DrawAnchored
  // having stopped already when the font has no usable atlas.
  const float iw = 1.0f / data.AtlasWidth, ih = 1.0f / data.AtlasHeight;
  // Offsets and advances are whole numbers, so at scale 1 snapping the start alone keeps the whole
  // line on whole pixels.
  float pen = Snap(x, scale);
  const float top = Snap(y, scale);
  for (const char* p = begin; p < end; ++p) {
    const BitmapGlyph& g = data.Glyphs[static_cast<unsigned char>(*p)];
    if (g.W > 0 && g.H > 0) {
      float x0 = pen + g.OffsetX * scale, y0 = top + g.OffsetY * scale;
      batch_.Quad(x0, y0, x0 + g.W * scale, y0 + g.H * scale, g.X * iw, g.Y * ih, (g.X + g.W) * iw,
                  (g.Y + g.H) * ih, colour);
    }
    pen += g.Advance * scale;
  }
}

void TextDrawing::Draw(const TGLBitmapFont& font, const std::string& text, float x, float y, TColor colour,
                       float scale) {
  DrawAnchored(font, text, x, y, TAlignment::taLeftJustify, TTextLayout::tlTop, colour, scale);
}

void TextDrawing::DrawAnchored(const TGLBitmapFont& font, const std::string& text, float x, float y,
                               TAlignment alignment, TTextLayout layout, TColor colour, float scale) {
  if (text.empty() || font.Data.LineHeight <= 0) return;
  const GpuTexture& atlas = textures_.ForFont(font);
  if (!atlas.Id) return;
  batch_.SetTexture(atlas.Id);
  const float lineHeight = font.Data.LineHeight * scale;
  const float blockHeight = LineCount(text) * lineHeight;
  float top = y;
  // With y = 100 and three lines of 20 pixels the block is 60 high: centred it starts at 70, at
  // the bottom at 40.
  if (layout == TTextLayout::tlCenter) top = y - blockHeight / 2;
  if (layout == TTextLayout::tlBottom) top = y - blockHeight;
  ForEachLine(text, [&](const char* b, const char* e) {
    const float width = LineWidth(font.Data, b, e) * scale;
    float left = x;
    if (alignment == TAlignment::taCenter) left = x - width / 2;
    if (alignment == TAlignment::taRightJustify) left = x - width;
    DrawLine(font, b, e, left, top, colour, scale);
    top += lineHeight;
  });
}

void TextDrawing::DrawInBox(const TGLBitmapFont& font, const std::string& text, float left, float top,
                            float width, float height, TAlignment alignment, TTextLayout layout,
                            TColor colour) {
  // The anchor is the point of the box that matches the alignment: a box at 10, 200 wide, centres
  // its lines on 110. Nothing is clipped or wrapped, so longer text runs past the box.
  float x = left;
  if (alignment == TAlignment::taCenter) x = left + width / 2;
  if (alignment == TAlignment::taRightJustify) x = left + width;
  float y = top;
  if (layout == TTextLayout::tlCenter) y = top + height / 2;
  if (layout == TTextLayout::tlBottom) y = top + height;
  DrawAnchored(font, text, x, y, alignment, layout, colour);
}
