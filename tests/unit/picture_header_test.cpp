// The BMP header is checked before any decoder sees the file.
#include "platform/os/picture_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/forms/controls.h"
#include "platform/os/errors.h"
#include "support/scratch_folder.h"

namespace {

// Stores v lowest byte first, the order BMP headers use: 54 becomes 36 00 00 00 in hex. It
// overwrites in place, so the string must already hold at + 4 bytes.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
// Same byte order, but only the low 16 bits of v are kept.
void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// A BMP with a 40-byte header; `pixelBytes` bytes follow the headers.
std::string Bmp(int32_t width, int32_t height, int bits, size_t pixelBytes, uint32_t compression = 0) {
  std::string b(54 + pixelBytes, '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF, the BMP
  // sign for rows that run from top to bottom.
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<uint32_t>(bits));
  Put32(b, 30, compression);
  return b;
}

}  // namespace

TEST(PictureHeader, RefusesWhatWouldMakeTheDecoderAskForTooMuch) {
  ScratchFolder folder(ScratchFolder::Enter);
  std::filesystem::create_directory("data");
  std::string core(26, '\0');  // the oldest header: 16-bit sizes
  core[0] = 'B', core[1] = 'M';
  // 14 bytes of file header and 12 of core header put the pixels at offset 26. The picture is 3 x
  // 2 at 24 bits: a row of 9 bytes is padded to 12, so two rows need 24 bytes.
  Put32(core, 10, 26), Put32(core, 14, 12), Put16(core, 18, 3), Put16(core, 20, 2), Put16(core, 24, 24);
  // Copied before the pixels are appended, so this one ends right after its headers.
  std::string coreShort = core;
  core += std::string(2 * 12, '\0');
  // Each fault is a piece of the expected message. For 16777224 x 131072 at 24 bits a row takes
  // 50331672 bytes, and the low 32 bits of the whole size are only 3145728, so a 32-bit product
  // would look harmless.
  const struct {
    const char* what;
    std::string bytes;
    const char* fault;  // empty: accepted
  } cases[] = {
      {"2 x 2, 24 bits, rows padded to 8 bytes", Bmp(2, 2, 24, 16), ""},
      {"top-down rows", Bmp(2, -2, 32, 16), ""},
      {"8192 wide", Bmp(8192, 1, 8, 8192), ""},
      {"run-length coded", Bmp(64, 64, 8, 4, 1), ""},
      {"core header", core, ""},
      {"70 bytes claiming 16777224 x 131072", Bmp(16777224, 131072, 24, 16),
       "claims 16777224 x 131072 pixels"},
      {"8193 wide", Bmp(8193, 1, 8, 8200), "(at most 8192 x 8192)"},
      {"no rows", Bmp(4, 0, 24, 16), "claims 4 x 0 pixels"},
      {"most negative height", Bmp(4, INT32_MIN, 24, 16), "pixels"},
      {"62 bytes claiming 30000 x 30000", Bmp(30000, 30000, 24, 8), "claims 30000 x 30000"},
      {"8000 x 8000 with 8 pixel bytes", Bmp(8000, 8000, 24, 8), "too short for its 8000 x 8000 pixels"},
      {"one byte short", Bmp(2, 2, 24, 15), "too short"},
      {"core header without pixels", coreShort, "too short"},
      {"7 bits per pixel", Bmp(2, 2, 7, 16), "7 bits per pixel"},
      {"unknown compression", Bmp(2, 2, 24, 16, 9), "unknown compression"},
      {"not BM", "PK" + Bmp(2, 2, 24, 16).substr(2), "not a BMP picture"},
      {"empty", "", "too short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("data/p.bmp", c.bytes);
    EXPECT_EQ(os::PictureFileFits("data\\p.bmp"), std::string(c.fault).empty());
    if (std::string(c.fault).empty()) {
      EXPECT_NO_THROW(os::CheckPictureFile("data\\p.bmp"));
      continue;
    }
    // EXPECT_THROW would check the type alone, and the text matters too: the path goes in with a
    // backslash and must be reported with a slash.
    try {
      os::CheckPictureFile("data\\p.bmp");
      ADD_FAILURE() << "accepted";
    } catch (const EInOutError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Picture file \"data/p.bmp\": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
  }
  // A picture control refuses a damaged picture when it loads it, naming the file.
  folder.Write("data/logo.bmp", Bmp(16777224, 131072, 24, 16));
  TImage image;
  EXPECT_THROW(image.LoadFromFile("data\\logo.bmp"), EInOutError);
  EXPECT_TRUE(image.PictureFile.empty());
}

TEST(PictureHeader, EveryShippedPicturePasses) {
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(DT_GAME_DIR) + "/data")) {
    if (entry.path().extension() != ".bmp") continue;
    ++pictures;
    EXPECT_NO_THROW(os::CheckPictureFile(entry.path().string())) << entry.path();
  }
  // Without a lower bound a folder with no pictures would pass, as the loop would have checked
  // nothing.
  EXPECT_GT(pictures, 20);
}
