/*
 * Converts message texts between the encoding of the box and that of the terminal, testing the
 * bytes where the source encoding is uncertain.
 */
#include "platform/window/message_box.h"

#include <cstdio>

#include "platform/os/code_page.h"

namespace {

// Steps from lead byte to lead byte; empty text and plain ASCII pass.
bool IsValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0x80) {
      if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
      else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
      else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
      else
        return false;
    }
    // A sequence cut off by the end fails here, which also keeps the loop below inside the string.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace

// A lone byte 0xB9 cannot lead a sequence, so such text is returned unchanged.
std::string ErrorTextCp1250(const std::string& message) {
  return IsValidUtf8(message) ? os::Utf8ToCp1250(message) : message;
}

void PrintMessage(const std::string& title, const std::string& cp1250Text) {
  std::fprintf(stderr, "%s: %s\n", os::Cp1250ToUtf8(title).c_str(), os::Cp1250ToUtf8(cp1250Text).c_str());
  std::fflush(stderr);
}
