/*
 * Judges a BMP file by at most its first 54 bytes and its real length, without decoding pixels.
 * Fault does the work and returns its finding as text. CheckPictureFile throws that text, while
 * PictureFileFits only asks whether it is empty; both resolve the path with GamePath first.
 */
#include "platform/os/picture_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"

namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kCoreHeader = 12;  // the oldest header: 16-bit sizes
constexpr size_t kInfoHeader = 40;  // and every later one, which starts like it

uint32_t U16(const uint8_t* p) {
  return p[0] | (p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
  // The top byte is widened to unsigned before the shift, since 0x80 and above would not fit a
  // signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// An empty text when the picture is sound, else what is wrong with it.
std::string Fault(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open it (") + std::strerror(errno) + ")";
  struct stat info {};
  uint8_t header[kFileHeader + kInfoHeader] = {};
  ssize_t got = 0;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // read may deliver less than asked; got ends up as the number of header bytes the file really
    // has.
    while (got < static_cast<ssize_t>(sizeof header)) {
      const ssize_t n = read(fd, header + got, sizeof header - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
  }
  close(fd);
  // info starts zeroed, so a failed fstat ends here as well.
  if (!S_ISREG(info.st_mode)) return "not a file";
  const uint64_t length = static_cast<uint64_t>(info.st_size);
  // The shortest accepted header is 14 + 12 = 26 bytes; the longer kind is checked against 54
  // below.
  if (got < static_cast<ssize_t>(kFileHeader + kCoreHeader)) return "too short for a picture";
  if (header[0] != 'B' || header[1] != 'M') return "not a BMP picture";

  // Held in 64 bits so that adding the pixel size further down cannot wrap.
  const uint64_t pixelsAt = U32(header + 10);
  const uint32_t headerSize = U32(header + 14);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0;
  if (headerSize == kCoreHeader) {
    width = U16(header + 18);
    height = U16(header + 20);
    bits = U16(header + 24);
  } else if (headerSize >= kInfoHeader && got >= static_cast<ssize_t>(kFileHeader + kInfoHeader)) {
    width = static_cast<int32_t>(U32(header + 18));
    height = static_cast<int32_t>(U32(header + 22));  // negative: rows top first
    bits = U16(header + 28);
    compression = U32(header + 30);
  } else {
    return "its header is damaged";
  }
  // In 64 bits even the lowest 32-bit height, -2147483648, can be negated.
  const int64_t rows = height < 0 ? -height : height;
  if (width <= 0 || rows == 0 || width > MaxPictureSide || rows > MaxPictureSide)
    return "it claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels (at most " +
           std::to_string(MaxPictureSide) + " x " + std::to_string(MaxPictureSide) + ")";
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return "it claims " + std::to_string(bits) + " bits per pixel";
  if (pixelsAt > length) return "its pixels would start past the end of the file";
  // Run-length data has no size that follows from width and height, so for it only the start of
  // the pixels is checked.
  const bool runLength = compression == 1 || compression == 2;  // RLE8, RLE4: any length may do
  const bool plain = compression == 0 || compression == 3 || compression == 6;  // RGB, bit fields
  if (!plain && !runLength) return "it uses an unknown compression (" + std::to_string(compression) + ")";
  if (plain) {
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31)
    // / 32 * 4 gives 32 bytes.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // The side limit bounds the product: at 8192 x 8192 and 32 bits it is 268435456 bytes.
    const uint64_t needed = pixelsAt + rowBytes * static_cast<uint64_t>(rows);
    if (needed > length)
      return "the file is too short for its " + std::to_string(width) + " x " + std::to_string(rows) +
             " pixels (" + std::to_string(length) + " of " + std::to_string(needed) + " bytes)";
  }
  return "";
}

}  // namespace

namespace os {

void CheckPictureFile(const std::string& path) {
  const std::string file = GamePath(path);
  const std::string fault = Fault(file);
  if (!fault.empty()) throw EInOutError("Picture file \"" + file + "\": " + fault);
}

bool PictureFileFits(const std::string& path) {
  return Fault(GamePath(path)).empty();
}

}  // namespace os
