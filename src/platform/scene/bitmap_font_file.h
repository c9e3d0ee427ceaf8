#pragma once
// Stored bitmap font (".gsf"): the glyphs of Windows-1250 codes 32..255, pre-rendered white, kept as an 8-bit
// alpha atlas plus metrics. assetgen writes these files from DejaVu Sans; the game only loads them.
//
// File layout (all integers little-endian signed 32-bit):
//   offset 0     4 bytes  magic "GSF1"
//   offset 4     LineHeight   distance between two baselines, pixels (1..1024)
//   offset 8     Ascent       the baseline's distance below the top of a line, pixels (0..LineHeight)
//   offset 12    AtlasWidth   pixels (1..4096)
//   offset 16    AtlasHeight  pixels (1..4096)
//   offset 20    224 glyph entries, one for each code 32..255 in order, 7 integers each:
//                  X, Y, W, H  the glyph's rectangle in the atlas (W or H 0: nothing to draw, e.g. space)
//                  OffsetX     where the rectangle's left edge goes, relative to the pen position
//                  OffsetY     where its top edge goes, relative to the top of the line
//                              (the baseline is at top + Ascent)
//                  Advance     how far the pen moves on, pixels (0..1024)
//   offset 6292  AtlasWidth * AtlasHeight bytes of coverage (0 transparent .. 255 opaque),
//                rows from top to bottom.
// The file ends there; a file of any other length is damaged. The control code 127 and the codes without a
// character in Windows-1250 (0x81, 0x83, 0x88, 0x90, 0x98) have empty entries (all zero).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct BitmapGlyph {
  int X, Y, W, H, OffsetX, OffsetY, Advance;
};

struct BitmapFontFile {
  static constexpr int FirstCode = 32;
  static constexpr int GlyphCount = 224;

  int LineHeight = 0, Ascent = 0, AtlasWidth = 0, AtlasHeight = 0;
  std::array<BitmapGlyph, 256> Glyphs{};  // indexed by the Windows-1250 code; codes below 32 stay empty
  std::vector<uint8_t> Atlas;             // AtlasWidth * AtlasHeight coverage bytes, rows top to bottom

  // Reads a font; the path may be written the game's way ("data\menufont.gsf"). A missing, short, oversized
  // or inconsistent file raises EInOutError naming the file and the cause.
  static BitmapFontFile Load(const std::string& path);
  // Writes the font in the layout above; raises EInOutError when the file cannot be written.
  void Save(const std::string& path) const;

  // Width in pixels of a line of Windows-1250 text: the sum of the advances (control codes count 0).
  int TextWidth(const std::string& cp1250) const;
};
