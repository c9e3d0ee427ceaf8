// The game's own data formats as assetgen writes them into the game folder: the bitmap fonts (.gsf) and the
// GUI skin layout, their readers' handling of damaged files, and assetgen's reproducible output.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "platform/scene/bitmap_font_file.h"
#include "platform/scene/gui_layout_file.h"
#include "sound/sound_effects.h"

namespace fs = std::filesystem;

namespace {

// Ends in a slash so that a bare file name can be appended.
const std::string kData = std::string(DT_GAME_DIR) + "/data/";

// A file that cannot be opened gives an empty vector and no error, so the size checks after a call
// also catch a missing file.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh folder under the system's temporary folder, removed again at the end of the test.
class TempFolder {
 public:
  // The process id keeps test programs running at the same time apart. A folder left by an earlier
  // process with the same id is cleared first.
  explicit TempFolder(const std::string& name)
      : path_(fs::temp_directory_path() / ("dt_assetgen_" + name + "_" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The Unicode character of a Windows-1250 code through the system's iconv, or 0 when the code page has none;
// independent of assetgen's own table.
char32_t Cp1250Char(unsigned char code) {
  // Naming the byte order keeps iconv from writing a byte order mark, so one character fills
  // exactly the four output bytes.
  iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1250");
  char in[1] = {char(code)};
  unsigned char out[4] = {};
  char *inPtr = in, *outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = 4;
  size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // An unassigned code makes iconv fail. A result that leaves part of the four bytes unwritten
  // counts as no character too.
  if (done == size_t(-1) || outLeft != 0) return 0;
  // Puts the little-endian bytes together: code 0xF8 gives 59 01 00 00, which is 0x159, the letter
  // r with caron.
  return char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// Passes only if the action throws Error and its message contains the file name. An exception of
// another type is not caught here and ends the calling test as a failure.
template <class Error>
void ExpectErrorNaming(const std::function<void()>& action, const std::string& fileName,
                       const std::string& what) {
  try {
    action();
    ADD_FAILURE() << what << ": no error raised";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << what << ": " << e.what();
  }
}

}  // namespace

TEST(BitmapFontFile, EveryWindows1250CodeDrawsItsOwnCharacter) {
  // Each font is DejaVu at one pixel size with full hinting. Every code's character comes from the system's
  // iconv and is drawn here by FreeType; the glyph in the file must be exactly that drawing, so a font that
  // puts another letter under a code fails.
  const struct {
    const char* File;
    const char* Face;
    int Pixels;
  } fonts[] = {{"font.gsf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11},
               {"fontbold.gsf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 11},
               {"menufont.gsf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 32}};
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.File);
    BitmapFontFile font = BitmapFontFile::Load(kData + f.File);
    ASSERT_GT(font.LineHeight, 0);
    // The atlas holds one byte per pixel, which is the same form as FreeType's rendered grey
    // bitmap, so the two can be compared byte for byte below.
    ASSERT_EQ(font.Atlas.size(), size_t(font.AtlasWidth) * font.AtlasHeight);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, f.Face, 0, &face), 0) << f.Face;
    // A width of 0 tells FreeType to use the same size as the height.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.Pixels));
    for (int code = 32; code < 256; ++code) {
      const char32_t ch = Cp1250Char(static_cast<unsigned char>(code));
      const BitmapGlyph& g = font.Glyphs[code];
      // Codes without a character, and the delete code 0x7F, must have no advance; there is no
      // drawing to compare them with.
      if (ch == 0 || ch == 0x7F) {
        EXPECT_EQ(g.Advance, 0) << "code " << code << " has no character";
        continue;
      }
      const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(ch));
      // FreeType returns index 0 when the face lacks the character. Without this check the
      // replacement box would be taken as the expected drawing.
      ASSERT_NE(index, 0u) << "code " << code;
      ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL), 0) << "code " << code;
      const FT_GlyphSlot slot = face->glyph;
      const int width = int(slot->bitmap.width), height = int(slot->bitmap.rows);
      const std::string what = "code " + std::to_string(code) + " should draw U+" + std::to_string(ch);
      // FreeType gives advances in 1/64 pixel, and adding 32 before the shift rounds to the
      // nearest pixel: 480 is 7.5 pixels and gives 512 >> 6 = 8.
      EXPECT_EQ(g.Advance, int((slot->advance.x + 32) >> 6)) << what;
      // The sizes must match before the pixel loop, since it walks both bitmaps with one width and
      // height.
      ASSERT_EQ(g.W, width) << what;
      ASSERT_EQ(g.H, height) << what;
      if (width == 0 || height == 0) continue;  // blanks
      EXPECT_EQ(g.OffsetX, slot->bitmap_left) << what;
      // bitmap_top counts upwards from the baseline, while OffsetY counts downwards from the top
      // of the line. With an ascent of 11 and a bitmap_top of 8 the glyph starts 3 pixels down.
      EXPECT_EQ(g.OffsetY, font.Ascent - slot->bitmap_top) << what;
      // Differences are counted so that a wrong glyph gives one message and not one per pixel. The
      // two sides step by different row lengths: the atlas width here, and FreeType's pitch, which
      // may include padding, there.
      int differing = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          differing += font.Atlas[size_t(g.Y + y) * font.AtlasWidth + g.X + x] !=
                       slot->bitmap.buffer[y * slot->bitmap.pitch + x];
      EXPECT_EQ(differing, 0) << what;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

TEST(BitmapFontFile, CzechLettersCarryTheirAccentsAboveTheBaseLetter) {
  BitmapFontFile font = BitmapFontFile::Load(kData + "font.gsf");
  // Windows-1250 codes of accented letters and their plain base letters.
  const std::pair<unsigned char, char> pairs[] = {{0xF8, 'r'}, {0xF9, 'u'}, {0x8A, 'S'}, {0xE8, 'c'},
                                                  {0xEC, 'e'}, {0x9E, 'z'}, {0xD8, 'R'}, {0xC8, 'C'}};
  for (auto [accented, base] : pairs) {
    const BitmapGlyph &a = font.Glyphs[accented], &b = font.Glyphs[static_cast<unsigned char>(base)];
    EXPECT_GT(a.H, b.H) << "code " << int(accented);
    // OffsetY is measured downwards, so the smaller value means that the accented letter reaches
    // higher. A taller glyph alone could also have grown below the baseline.
    EXPECT_LT(a.OffsetY, b.OffsetY) << "code " << int(accented);
    EXPECT_EQ(a.Advance, b.Advance) << "code " << int(accented);
  }
  BitmapFontFile menu = BitmapFontFile::Load(kData + "menufont.gsf");
  // The menu font is drawn at 32 pixels against 11, nearly three times the size, so a factor of
  // two leaves room for rounding in the metrics.
  EXPECT_GT(menu.LineHeight, 2 * font.LineHeight);
  EXPECT_GT(menu.TextWidth("Nov\xE1 hra"), 2 * font.TextWidth("Nov\xE1 hra"));
  EXPECT_EQ(font.TextWidth("a\x01\tb"), font.TextWidth("ab"));  // control codes take no room
}

// Equal bytes show that loading keeps everything that saving needs, and that saving adds nothing
// of its own.
TEST(BitmapFontFile, SavingALoadedFontGivesBackTheSameBytes) {
  TempFolder dir("font_round_trip");
  for (const char* name : {"font.gsf", "menufont.gsf"}) {
    BitmapFontFile::Load(kData + name).Save((dir.Path() / name).string());
    EXPECT_EQ(ReadBytes(dir.Path() / name), ReadBytes(kData + name)) << name;
  }
}

TEST(BitmapFontFile, MissingOrDamagedFilesRaiseInOutErrorNamingTheFile) {
  TempFolder dir("font_damaged");
  const std::vector<uint8_t> good = ReadBytes(kData + "font.gsf");
  // The header takes 20 bytes and the 224 glyph records for codes 32 to 255 take 28 each: 20 + 224
  // * 28 = 6292. A larger file therefore has atlas bytes after them, which the cut-short case
  // needs.
  ASSERT_GT(good.size(), 6292u);
  // Writes the value lowest byte first whatever the host's byte order: -8 becomes F8 FF FF FF.
  // Going through uint32_t keeps the shifts of negative numbers well defined.
  auto setInt = [](std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
  };
  // Start of the record for 'A': code 65 is record 33, so 20 + 33 * 28 = 944. The cases below add
  // 8 to reach its width and 24 to reach its advance.
  const size_t glyphA = 20 + size_t('A' - 32) * 28;
  // Each entry damages one thing in an otherwise good file, so a loader that lacks just that check
  // is caught by name. Where the size stays the same, a test of the file length alone would not be
  // enough.
  const std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> damages = {
      {"empty", [](auto& b) { b.clear(); }},
      {"header only", [](auto& b) { b.resize(20); }},
      {"atlas cut short", [](auto& b) { b.pop_back(); }},
      {"trailing garbage", [](auto& b) { b.push_back(0); }},
      {"wrong magic", [](auto& b) { b[3] = '2'; }},
      {"huge atlas", [&](auto& b) { setInt(b, 12, 1 << 30); }},
      {"negative atlas height", [&](auto& b) { setInt(b, 16, -8); }},
      {"zero line height", [&](auto& b) { setInt(b, 4, 0); }},
      {"ascent below the line", [&](auto& b) { setInt(b, 8, 1000); }},
      {"glyph outside the atlas", [&](auto& b) { setInt(b, glyphA, 0x7FFFFFF0); }},
      {"negative glyph width", [&](auto& b) { setInt(b, glyphA + 8, -3); }},
      {"impossible advance", [&](auto& b) { setInt(b, glyphA + 24, 1 << 20); }},
  };
  for (const auto& [what, damage] : damages) {
    // Every case starts from a fresh copy, so damage does not pile up from one case to the next.
    std::vector<uint8_t> bytes = good;
    damage(bytes);
    fs::path path = dir.Path() / "damaged.gsf";
    WriteBytes(path, bytes);
    ExpectErrorNaming<EInOutError>([&] { BitmapFontFile::Load(path.string()); }, "damaged.gsf", what);
  }
  ExpectErrorNaming<EInOutError>([&] { BitmapFontFile::Load((dir.Path() / "absent.gsf").string()); },
                                 "absent.gsf", "missing file");
}

TEST(GuiLayoutFile, GeneratedLayoutNamesEveryControlInsideTheSkin) {
  GuiLayoutFile layout = GuiLayoutFile::Load(kData + "gui.layout");
  // The skin picture's own size and depth, from its BMP header: the layout must agree with it.
  std::vector<uint8_t> bmp = ReadBytes(kData + "guiskin.bmp");
  ASSERT_GT(bmp.size(), 30u);
  // Reads n bytes as a little-endian number, starting with the highest: 00 01 00 00 gives 256.
  // Four bytes can come out negative, which the height needs.
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bmp[at + size_t(i)];
    return int32_t(v);
  };
  EXPECT_EQ(layout.SkinWidth, le(18, 4));
  // A BMP may store its rows from the top down, which it marks with a negative height, so only the
  // magnitude is compared.
  EXPECT_EQ(layout.SkinHeight, std::abs(le(22, 4)));
  EXPECT_EQ(le(28, 2), 32) << "the skin carries alpha";

  for (const char* name : {"form", "panel", "button_up", "button_down", "checkbox_checked",
                           "checkbox_unchecked", "edit", "checkbox_checked2"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(layout.Layouts.count(name));
    // The pieces are stored row by row, so piece 5 is row 1, column 2, and its X must equal the X
    // plus W of piece 4.
    const auto& r = layout.Layouts.at(name);
    // The nine pieces tile one rectangle: rows share heights, columns share widths, and they touch.
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        const GuiRect& p = r[size_t(row * 3 + col)];
        EXPECT_EQ(p.H, r[size_t(row * 3)].H);
        EXPECT_EQ(p.W, r[size_t(col)].W);
        if (col > 0) {
          EXPECT_EQ(p.X, r[size_t(row * 3 + col - 1)].X + r[size_t(row * 3 + col - 1)].W);
        }
        if (row > 0) {
          EXPECT_EQ(p.Y, r[size_t((row - 1) * 3 + col)].Y + r[size_t((row - 1) * 3 + col)].H);
        }
      }
    // rfind with position 0 can match only at the start, so this picks the names that begin with
    // "checkbox".
    if (std::string(name).rfind("checkbox", 0) == 0) {  // check boxes are drawn 14 x 14, piece for piece
      EXPECT_EQ(r[0].W + r[1].W + r[2].W, 14);
      EXPECT_EQ(r[0].H + r[3].H + r[6].H, 14);
    }
  }

  TempFolder dir("layout_round_trip");
  layout.Save((dir.Path() / "gui.layout").string());
  GuiLayoutFile again = GuiLayoutFile::Load((dir.Path() / "gui.layout").string());
  EXPECT_EQ(again.SkinWidth, layout.SkinWidth);
  // Equal counts rule out extra layouts, and the lookup by name below throws if one was lost or
  // renamed.
  ASSERT_EQ(again.Layouts.size(), layout.Layouts.size());
  for (const auto& [name, rects] : layout.Layouts)
    for (size_t i = 0; i < 9; ++i) {
      const GuiRect &a = rects[i], &b = again.Layouts.at(name)[i];
      EXPECT_TRUE(a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H) << name << " piece " << i;
    }
}

TEST(GuiLayoutFile, PathsWrittenTheGamesWayAreFound) {
  TempFolder dir("layout_game_path");
  fs::create_directories(dir.Path() / "data");
  fs::copy_file(kData + "gui.layout", dir.Path() / "data" / "gui.layout");
  // The path uses backslashes, which are ordinary file name characters on Linux, so the loader
  // must translate them to find the file.
  GuiLayoutFile layout = GuiLayoutFile::Load(dir.Path().string() + "\\data\\gui.layout");
  EXPECT_EQ(layout.Layouts.size(), 8u);
}

TEST(GuiLayoutFile, MalformedLinesRaiseInOutErrorNamingFileAndLine) {
  TempFolder dir("layout_damaged");
  // Eight of the nine pieces of a 16 x 16 button; each case adds the last one, "br", so that a
  // single field can be spoiled.
  const std::string pieces =
      " tl 0 0 4 4 t 4 0 8 4 tr 12 0 4 4 l 0 4 4 8 c 4 4 8 8 r 12 4 4 8 bl 0 12 4 4 b 4 12 8 4";
  const std::string good = "skin 64 64\nbutton_up" + pieces + " br 12 12 4 4\n";
  {
    fs::path path = dir.Path() / "good.layout";
    // Comments, blank lines and carriage returns must be accepted, or the failures below might
    // come from those and not from the intended damage. The temporary stream closes at the end of
    // the statement, so the loader sees the complete text.
    std::ofstream(path) << "# comment\r\n\r\n" << good;
    EXPECT_EQ(GuiLayoutFile::Load(path.string()).Layouts.at("button_up")[8].X, 12);
  }
  // The correct last piece is "br 12 12 4 4". The case outside the skin moves it to 62, where 62 +
  // 4 = 66 passes the skin's width of 64.
  const std::pair<const char*, std::string> cases[] = {
      {"missing field", "skin 64 64\nbutton_up" + pieces + " br 12 12 4\n"},
      {"extra field", "skin 64 64\nbutton_up" + pieces + " br 12 12 4 4 9\n"},
      {"pieces out of order", "skin 64 64\nbutton_up" + pieces + " bx 12 12 4 4\n"},
      {"not a number", "skin 64 64\nbutton_up" + pieces + " br 12 12 4 4x\n"},
      {"outside the skin", "skin 64 64\nbutton_up" + pieces + " br 62 12 4 4\n"},
      {"negative size", "skin 64 64\nbutton_up" + pieces + " br 12 12 -4 4\n"},
      {"defined twice", good + "button_up" + pieces + " br 12 12 4 4\n"},
      {"layout before the skin size", "button_up" + pieces + " br 12 12 4 4\nskin 64 64\n"},
      {"no skin size", "# nothing\n"},
      {"bad skin size", "skin 0 64\n"},
  };
  for (const auto& [what, text] : cases) {
    fs::path path = dir.Path() / "bad.layout";
    std::ofstream(path, std::ios::trunc) << text;
    ExpectErrorNaming<EInOutError>([&] { GuiLayoutFile::Load(path.string()); }, "bad.layout", what);
  }
  try {
    fs::path path = dir.Path() / "bad.layout";
    std::ofstream(path, std::ios::trunc) << "skin 64 64\n\nbutton_up" + pieces + "\n";
    GuiLayoutFile::Load(path.string());
    ADD_FAILURE() << "short line accepted";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
  ExpectErrorNaming<EInOutError>([&] { GuiLayoutFile::Load((dir.Path() / "absent.layout").string()); },
                                 "absent.layout", "missing file");
}

// Runs the real tool twice into separate folders, then compares the names it wrote with a full
// list and the bytes with each other and with the game folder.
TEST(Assetgen, WritesEveryGameFileAndTheSameBytesEachRun) {
  const std::string tool = std::string(DT_GAME_DIR) + "/../tools/assetgen";
  TempFolder first("run1"), second("run2");
  ASSERT_EQ(std::system((tool + " " + first.Path().string()).c_str()), 0);
  ASSERT_EQ(std::system((tool + " " + second.Path().string()).c_str()), 0);

  std::set<std::string> expected = {"logo.bmp",    "kroll.bmp",    "flag_cz.bmp",    "flag_en.bmp",
                                    "barrel.bmp",  "aim.bmp",      "guiskin.bmp",    "gui.layout",
                                    "help_cz.bmp", "help_en.bmp",  "credits_cz.bmp", "credits_en.bmp",
                                    "font.gsf",    "fontbold.gsf", "menufont.gsf"};
  for (int level = 1; level <= 11; ++level) {
    char back[16], wall[16];
    std::snprintf(back, sizeof back, "back%02d.bmp", level);
    std::snprintf(wall, sizeof wall, "wall%02d.bmp", level);
    expected.insert(back);
    expected.insert(wall);
  }
  // The sounds, every variant of every effect, in their own folder.
  std::set<std::string> sounds;
  // The expected sound names come from the game's own effect table, with variants counted from 1:
  // an effect with two variants needs _1 and _2. A new table entry without a generated sound
  // therefore fails here.
  for (const sound::TEffectSpec& spec : sound::EffectTable)
    for (int v = 1; v <= spec.Variants; ++v)
      sounds.insert(std::string(spec.Name) + "_" + std::to_string(v) + ".wav");
  std::set<std::string> written, soundsWritten;
  for (const auto& entry : fs::directory_iterator(first.Path()))
    written.insert(entry.path().filename().string());
  for (const auto& entry : fs::directory_iterator(first.Path() / "sounds"))
    soundsWritten.insert(entry.path().filename().string());
  EXPECT_EQ(soundsWritten, sounds);
  // Copied before "sounds" joins the expected names: the directory listing shows that folder as an
  // entry, but it cannot be read as a file.
  std::set<std::string> files = expected;
  for (const std::string& name : sounds) files.insert("sounds/" + name);
  expected.insert("sounds");
  EXPECT_EQ(written, expected);

  for (const std::string& name : files) {
    std::vector<uint8_t> a = ReadBytes(first.Path() / name);
    // Two unreadable files would both come back empty and compare equal, so emptiness is ruled out
    // first.
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == ReadBytes(second.Path() / name)) << name << " differs between two runs";
    // Catches a game folder whose data was not regenerated after the tool changed.
    EXPECT_TRUE(a == ReadBytes(kData + name)) << name << " differs from the game folder's copy";
  }
}

TEST(Assetgen, PicturesHaveTheSizesTheGameDrawsThemAt) {
  struct Size {
    const char* Name;
    int Width, Height;
  };
  const Size sizes[] = {
      {"logo.bmp", 300, 115},         {"flag_cz.bmp", 34, 24},     {"flag_en.bmp", 44, 24},
      {"help_cz.bmp", 1024, 1400},    {"help_en.bmp", 1024, 1400}, {"credits_cz.bmp", 1024, 1250},
      {"credits_en.bmp", 1024, 1250}, {"barrel.bmp", 256, 256},    {"aim.bmp", 128, 128}};
  for (const Size& s : sizes) {
    std::vector<uint8_t> bmp = ReadBytes(kData + s.Name);
    // The height field occupies bytes 22 to 25, so anything longer than 26 bytes holds both sizes.
    ASSERT_GT(bmp.size(), 26u) << s.Name;
    ASSERT_EQ(bmp[0], 'B');
    int32_t w, h;
    // Copying the bytes avoids reading an int from an address that may not be aligned for one.
    std::memcpy(&w, &bmp[18], 4);
    std::memcpy(&h, &bmp[22], 4);
    EXPECT_EQ(w, s.Width) << s.Name;
    EXPECT_EQ(std::abs(h), s.Height) << s.Name;
  }
  // The corner title keeps the 300 x 115 design's shape.
  std::vector<uint8_t> kroll = ReadBytes(kData + "kroll.bmp");
  int32_t w, h;
  std::memcpy(&w, &kroll[18], 4);
  std::memcpy(&h, &kroll[22], 4);
  // Only the proportion is fixed, not the size: 120 x 46 would pass, since both ratios are about
  // 2.609.
  EXPECT_NEAR(double(w) / std::abs(h), 300.0 / 115.0, 0.01);
}
