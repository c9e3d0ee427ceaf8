/*
 * Reads and writes the stored font format, and measures text with the loaded advances. Load takes
 * the whole file into memory, checks its length and header, then each glyph, and returns a font
 * only when everything has passed; a failure raises and hands back nothing. Save builds the same
 * byte sequence in memory before it opens the file. Both go through the little-endian integer
 * helpers, so the order of fields in one must match the other.
 */
#include "platform/scene/bitmap_font_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"

namespace {

constexpr char kMagic[4] = {'G', 'S', 'F', '1'};
constexpr int kHeaderInts = 4;
constexpr int kGlyphInts = 7;
// The header comes to 20 bytes and the glyph table to 6272, which puts the atlas at 6292.
constexpr size_t kHeaderBytes = sizeof(kMagic) + 4 * kHeaderInts;
constexpr size_t kGlyphTableBytes = 4 * kGlyphInts * BitmapFontFile::GlyphCount;
constexpr int kMaxAtlasSide = 4096;
// Also the limit for the line height and, in both directions, for the glyph offsets.
constexpr int kMaxAdvance = 1024;

[[noreturn]] void Damaged(const std::string& path, const std::string& cause) {
  throw EInOutError("Font file '" + path + "' is damaged: " + cause);
}

int32_t ReadInt(const std::vector<uint8_t>& bytes, size_t offset) {
  // Assembling from bytes gives the same value on any host byte order, and FE FF FF FF reads as
  // -2. There is no bounds check here: Load checks the length before the first call.
  uint32_t v = uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
               uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
  return int32_t(v);
}

void WriteInt(std::vector<uint8_t>& bytes, int32_t value) {
  uint32_t v = uint32_t(value);
  // Lowest byte first: 300 is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

BitmapFontFile BitmapFontFile::Load(const std::string& path) {
  std::ifstream in(os::GamePath(path), std::ios::binary);
  if (!in) throw EInOutError("Cannot open font file '" + path + "'");
  // The largest valid file is known in advance; refuse to read a huge file whole.
  constexpr size_t kMaxBytes = kHeaderBytes + kGlyphTableBytes + size_t(kMaxAtlasSide) * kMaxAtlasSide;
  std::vector<uint8_t> bytes;
  char buffer[65536];
  // The last block is usually partial: read then fails but gcount is above zero. A file of 70000
  // bytes arrives as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxBytes) Damaged(path, "file is too large");
  }
  // Reaching the end sets only the end and fail bits, so bad here means a real read error.
  if (in.bad()) throw EInOutError("Cannot read font file '" + path + "'");

  if (bytes.size() < kHeaderBytes + kGlyphTableBytes) Damaged(path, "file is too short");
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) Damaged(path, "not a GSF1 font");

  BitmapFontFile font;
  font.LineHeight = ReadInt(bytes, 4);
  font.Ascent = ReadInt(bytes, 8);
  font.AtlasWidth = ReadInt(bytes, 12);
  font.AtlasHeight = ReadInt(bytes, 16);
  if (font.LineHeight <= 0 || font.LineHeight > kMaxAdvance) Damaged(path, "bad line height");
  if (font.Ascent < 0 || font.Ascent > font.LineHeight) Damaged(path, "bad ascent");
  if (font.AtlasWidth <= 0 || font.AtlasWidth > kMaxAtlasSide || font.AtlasHeight <= 0 ||
      font.AtlasHeight > kMaxAtlasSide)
    Damaged(path, "bad atlas size");
  const size_t atlasBytes = size_t(font.AtlasWidth) * size_t(font.AtlasHeight);
  // An atlas of 256 x 128 needs exactly 6292 + 32768 = 39060 bytes. This must come after the size
  // limits, which keep the product small, and it lets the atlas below be taken as simply the rest
  // of the file.
  if (bytes.size() != kHeaderBytes + kGlyphTableBytes + atlasBytes)
    Damaged(path, "length does not match the atlas size");

  for (int i = 0; i < GlyphCount; ++i) {
    // For code 65, i is 33 and the entry starts at 20 + 33 * 28 = 944.
    size_t at = kHeaderBytes + size_t(i) * 4 * kGlyphInts;
    BitmapGlyph g{ReadInt(bytes, at),      ReadInt(bytes, at + 4),  ReadInt(bytes, at + 8),
                  ReadInt(bytes, at + 12), ReadInt(bytes, at + 16), ReadInt(bytes, at + 20),
                  ReadInt(bytes, at + 24)};
    // Compare in 64 bits so that no sum can overflow.
    if (g.W < 0 || g.H < 0 || g.X < 0 || g.Y < 0 || int64_t(g.X) + g.W > font.AtlasWidth ||
        int64_t(g.Y) + g.H > font.AtlasHeight)
      Damaged(path, "glyph " + std::to_string(FirstCode + i) + " lies outside the atlas");
    // Negative offsets are valid, since a glyph may reach left of the pen or above the line; a
    // negative advance is not.
    if (g.Advance < 0 || g.Advance > kMaxAdvance || g.OffsetX < -kMaxAdvance || g.OffsetX > kMaxAdvance ||
        g.OffsetY < -kMaxAdvance || g.OffsetY > kMaxAdvance)
      Damaged(path, "glyph " + std::to_string(FirstCode + i) + " has impossible metrics");
    font.Glyphs[FirstCode + i] = g;
  }
  const size_t atlasAt = kHeaderBytes + kGlyphTableBytes;
  font.Atlas.assign(bytes.begin() + atlasAt, bytes.end());
  return font;
}

void BitmapFontFile::Save(const std::string& path) const {
  // Checked before the file is opened, because opening truncates whatever was there.
  if (Atlas.size() != size_t(AtlasWidth) * size_t(AtlasHeight))
    throw EInOutError("Cannot write font file '" + path + "': atlas does not match its size");
  std::vector<uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
  WriteInt(bytes, LineHeight);
  WriteInt(bytes, Ascent);
  WriteInt(bytes, AtlasWidth);
  WriteInt(bytes, AtlasHeight);
  for (int code = FirstCode; code < FirstCode + GlyphCount; ++code) {
    const BitmapGlyph& g = Glyphs[code];
    // This order is the one in which Load fills BitmapGlyph.
    for (int v : {g.X, g.Y, g.W, g.H, g.OffsetX, g.OffsetY, g.Advance}) WriteInt(bytes, v);
  }
  bytes.insert(bytes.end(), Atlas.begin(), Atlas.end());

  std::ofstream out(os::GamePath(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Buffered bytes may be written only on closing, so the stream is tested afterwards; that one
  // test also catches a failed open or write.
  out.close();
  if (!out) throw EInOutError("Cannot write font file '" + path + "'");
}

int BitmapFontFile::TextWidth(const std::string& cp1250) const {
  int width = 0;
  // Taking each char as unsigned keeps codes from 128 up positive. CR and LF are skipped without
  // starting a new line, so text of several lines gives the sum of them all.
  for (unsigned char c : cp1250)
    if (c >= FirstCode) width += Glyphs[c].Advance;
  return width;
}
