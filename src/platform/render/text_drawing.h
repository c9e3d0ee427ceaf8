#pragma once
// Text in the bitmap fonts: Windows-1250 bytes, one glyph per byte, lines broken at CR, LF or CR LF.
#include <string>

#include "platform/scene/scene_types.h"

class SpriteBatch;
class TextureCache;
class TGLBitmapFont;

class TextDrawing {
 public:
  TextDrawing(SpriteBatch& batch, TextureCache& textures) : batch_(batch), textures_(textures) {}

  // Text whose first line's top-left corner is at (x, y); glyphs scaled by scale.
  void Draw(const TGLBitmapFont& font, const std::string& text, float x, float y, TColor colour,
            float scale = 1);
  // Text anchored at (x, y): horizontally by alignment (left edge, centre, right edge of each line) and
  // vertically by layout (top, middle or bottom of the block of lines).
  void DrawAnchored(const TGLBitmapFont& font, const std::string& text, float x, float y,
                    TAlignment alignment, TTextLayout layout, TColor colour, float scale = 1);
  // Text inside a box, aligned and laid out within it.
  void DrawInBox(const TGLBitmapFont& font, const std::string& text, float left, float top, float width,
                 float height, TAlignment alignment, TTextLayout layout, TColor colour);

  static int LineCount(const std::string& text);
  static int BlockWidth(const TGLBitmapFont& font, const std::string& text);

 private:
  void DrawLine(const TGLBitmapFont& font, const char* begin, const char* end, float x, float y,
                TColor colour, float scale);
  SpriteBatch& batch_;
  TextureCache& textures_;
};
