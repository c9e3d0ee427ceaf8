/*
 * Rasterises a TrueType face into a single-channel glyph atlas with metrics and saves three such
 * fonts. RenderBitmapFont works in three passes: it renders and copies the glyphs, assigns each a
 * place, then copies the pixels into the atlas. The atlas cannot be allocated earlier because its
 * height is known only after placing. The glyph and place lists run in parallel, so each glyph
 * must add exactly one place.
 */
#include "fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>
#include <vector>

#include "platform/os/code_page.h"
#include "typeface.h"

namespace {

// Owns a copy of the pixels, because FreeType reuses the face's glyph slot on the next load.
struct RenderedGlyph {
  int Code, Width, Height, Left, Top, Advance;
  std::vector<uint8_t> Pixels;
};

// Ties the FreeType library and face to one scope. The face must be released before the library
// that owns it.
class FaceHandle {
 public:
  explicit FaceHandle(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("Cannot start FreeType");
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
      // The destructor does not run when the constructor throws, so the library is released by
      // hand here.
      FT_Done_FreeType(library_);
      throw std::runtime_error("Cannot open the font '" + path + "' (package fonts-dejavu-core)");
    }
  }
  ~FaceHandle() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FT_Face operator->() const { return face_; }
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

int NextPowerOfTwo(int v) {
  int p = 1;
  while (p < v) p *= 2;
  return p;
}

}  // namespace

BitmapFontFile RenderBitmapFont(const std::string& ttfPath, int pixelSize, int atlasWidth) {
  FaceHandle face(ttfPath);
  FT_Set_Pixel_Sizes(face.get(), 0, FT_UInt(pixelSize));
  BitmapFontFile font;
  // FreeType metrics are in 1/64 pixel; adding 63 before the shift rounds up, so 833 (13.02
  // pixels) becomes 14. The advance below adds 32 instead, which rounds to the nearest pixel.
  font.LineHeight = int((face->size->metrics.height + 63) >> 6);
  font.Ascent = std::min(font.LineHeight, int((face->size->metrics.ascender + 63) >> 6));

  std::vector<RenderedGlyph> glyphs;
  for (int code = BitmapFontFile::FirstCode; code < 256; ++code) {
    char32_t ch = os::Cp1250CodeToUnicode(static_cast<unsigned char>(code));
    if (ch == 0 || ch == 0x7F) continue;  // undefined in the code page, or DEL: empty entry
    FT_UInt index = FT_Get_Char_Index(face.get(), FT_ULong(ch));
    if (index == 0)
      throw std::runtime_error("The font '" + ttfPath + "' lacks the character of code " +
                               std::to_string(code));
    // Full hinting: small panel text stays crisp, like the system's own bitmap fonts.
    if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
      throw std::runtime_error("FreeType cannot render the character of code " + std::to_string(code));
    FT_GlyphSlot slot = face->glyph;
    RenderedGlyph g{code,
                    int(slot->bitmap.width),
                    int(slot->bitmap.rows),
                    slot->bitmap_left,
                    slot->bitmap_top,
                    int((slot->advance.x + 32) >> 6),
                    {}};
    // Source rows are pitch bytes apart, which may be more than the width; the copy is tightly
    // packed.
    for (int r = 0; r < g.Height; ++r)
      for (int c = 0; c < g.Width; ++c) g.Pixels.push_back(slot->bitmap.buffer[r * slot->bitmap.pitch + c]);
    glyphs.push_back(std::move(g));
  }

  // Shelf packing in code order; a pixel of padding keeps filtered texture lookups from bleeding.
  const int pad = 1;
  int x = pad, y = pad, shelf = 0;
  std::vector<std::pair<int, int>> places;
  for (const RenderedGlyph& g : glyphs) {
    // Blank glyphs such as the space take no atlas room, but still need a place entry and keep
    // their advance.
    if (g.Width == 0 || g.Height == 0) {
      places.emplace_back(0, 0);
      continue;
    }
    // Starts a new shelf below the tallest glyph of the current one. In a 256-pixel atlas, x = 250
    // and width 7 need 258, so the glyph moves to x = 1. A glyph may be at most atlasWidth - 2
    // wide, since a new shelf does not test again.
    if (x + g.Width + pad > atlasWidth) x = pad, y += shelf + pad, shelf = 0;
    places.emplace_back(x, y);
    x += g.Width + pad;
    shelf = std::max(shelf, g.Height);
  }
  font.AtlasWidth = atlasWidth;
  // Rounds the used height up, for example 65 rows to 128; the rows left over stay zero.
  font.AtlasHeight = NextPowerOfTwo(y + shelf + pad);
  font.Atlas.assign(size_t(font.AtlasWidth) * font.AtlasHeight, 0);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const RenderedGlyph& g = glyphs[i];
    auto [gx, gy] = places[i];
    for (int r = 0; r < g.Height; ++r)
      for (int c = 0; c < g.Width; ++c)
        font.Atlas[size_t(gy + r) * font.AtlasWidth + gx + c] = g.Pixels[size_t(r) * g.Width + c];
    // FreeType measures the bitmap's top upwards from the baseline. Subtracting it from the ascent
    // gives the offset down from the top of the line: ascent 11 and top 8 give 3. The offset is
    // negative for a glyph that rises above the ascent.
    font.Glyphs[g.Code] = {gx, gy, g.Width, g.Height, g.Left, font.Ascent - g.Top, g.Advance};
  }
  return font;
}

void WriteFonts(const std::string& outDir) {
  RenderBitmapFont(kDejaVuSans, 11, 256).Save(outDir + "/font.gsf");
  RenderBitmapFont(kDejaVuSansBold, 11, 256).Save(outDir + "/fontbold.gsf");
  RenderBitmapFont(kDejaVuSansBold, 32, 512).Save(outDir + "/menufont.gsf");
}
