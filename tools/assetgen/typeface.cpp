/*
 * Decodes UTF-8 and lays the code points along one baseline with FreeType, giving font metrics, a
 * width or a coverage mask. Measuring and rendering share one glyph walk, so kerning and advances
 * follow the same rules in both. The pixel size is state held on the face, so the metrics,
 * measuring and rendering calls each set it first.
 */
#include "typeface.h"

#include <climits>
#include <stdexcept>

std::u32string DecodeUtf8(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // A stray continuation byte gives -1; a sequence must also end inside the string: a two-byte
    // lead at index 4 of 5 bytes throws, as 4 + 1 >= 5.
    if (extra < 0 || i + size_t(extra) >= utf8.size())
      throw std::runtime_error("Bad UTF-8 in a picture text: " + utf8);
    char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (char32_t(utf8[i + size_t(k)]) & 0x3F);
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

Typeface::Typeface(const std::string& file) {
  if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("Cannot start FreeType");
  if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
    // The destructor does not run when a constructor throws, so the library is released here.
    FT_Done_FreeType(library_);
    throw std::runtime_error("Cannot open the font '" + file + "' (package fonts-dejavu-core)");
  }
}

Typeface::~Typeface() {
  // The face goes first, since closing the library also destroys its faces.
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

Typeface::Metrics Typeface::MetricsAt(int px) {
  FT_Set_Pixel_Sizes(face_, 0, FT_UInt(px));
  const FT_Size_Metrics& m = face_->size->metrics;
  // Rounds 26.6 values up so no row is cut: a descender of -200 gives (200 + 63) >> 6 = 4.
  return {int((m.ascender + 63) >> 6), int((-m.descender + 63) >> 6), int((m.height + 63) >> 6)};
}

namespace {

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT;

// Walks the glyphs of a line: calls visit(glyph slot, pen x in 26.6) for each, returns the advance in 26.6.
template <class Visit>
FT_Pos WalkLine(FT_Face face, const std::u32string& text, bool render, Visit visit) {
  FT_Pos pen = 0;
  FT_UInt previous = 0;
  for (char32_t ch : text) {
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(ch));
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern) == 0) pen += kern.x;
    }
    if (FT_Load_Glyph(face, index, kLoadFlags | (render ? FT_LOAD_RENDER : 0)) != 0)
      throw std::runtime_error("FreeType cannot load a glyph");
    // The next load overwrites this slot, so visit must use it before returning.
    visit(face->glyph, pen);
    pen += face->glyph->advance.x;
    previous = index;
  }
  return pen;
}

}  // namespace

int Typeface::Measure(const std::string& utf8, int px) {
  FT_Set_Pixel_Sizes(face_, 0, FT_UInt(px));
  return int((WalkLine(face_, DecodeUtf8(utf8), false, [](FT_GlyphSlot, FT_Pos) {}) + 32) >> 6);
}

Typeface::Line Typeface::Render(const std::string& utf8, int px) {
  FT_Set_Pixel_Sizes(face_, 0, FT_UInt(px));
  std::u32string text = DecodeUtf8(utf8);
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  FT_Pos advance = WalkLine(face_, text, true, [&](FT_GlyphSlot g, FT_Pos pen) {
    if (g->bitmap.width == 0 || g->bitmap.rows == 0) return;
    // Rows grow downward from the baseline: a bitmap_top of 10 gives y = -10, and later Baseline
    // 10.
    int x = int((pen + 32) >> 6) + g->bitmap_left, y = -g->bitmap_top;
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x + int(g->bitmap.width)), bottom = std::max(bottom, y + int(g->bitmap.rows));
  });
  Line line;
  line.Advance = int((advance + 32) >> 6);
  if (left > right) return line;  // nothing inked (spaces only)
  line.Coverage = Mask(right - left, bottom - top);
  line.OriginX = -left;
  line.Baseline = -top;
  WalkLine(face_, text, true, [&](FT_GlyphSlot g, FT_Pos pen) {
    const FT_Bitmap& bm = g->bitmap;
    // Must round the pen as the first pass did, or pixels could fall outside the mask.
    int x0 = int((pen + 32) >> 6) + g->bitmap_left - left, y0 = -g->bitmap_top - top;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned c = 0; c < bm.width; ++c) {
        float a = bm.buffer[r * unsigned(bm.pitch) + c] / 255.0f;
        float& dst = line.Coverage.Ref(x0 + int(c), y0 + int(r));
        dst = std::min(1.0f, dst + a);  // overlapping glyphs (kerning) add up
      }
  });
  return line;
}
