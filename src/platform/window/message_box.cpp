#include "platform/window/message_box.h"

#include <cstdio>

#include "platform/os/code_page.h"

namespace {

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
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

void Show(Uint32 flags, SDL_Window* parent, const std::string& title, const std::string& utf8) {
  if (SDL_ShowSimpleMessageBox(flags, title.c_str(), utf8.c_str(), parent) == 0) return;
  // Without a parent the box may still open where the parent could not take one.
  if (parent && SDL_ShowSimpleMessageBox(flags, title.c_str(), utf8.c_str(), nullptr) == 0) return;
  // No display at all: the text must not be lost.
  std::fprintf(stderr, "%s: %s\n", title.c_str(), utf8.c_str());
}

}  // namespace

void ShowMessageBox(SDL_Window* parent, const std::string& title, const std::string& cp1250Text) {
  Show(SDL_MESSAGEBOX_INFORMATION, parent, title, Cp1250ToUtf8(cp1250Text));
}

void ShowErrorBox(SDL_Window* parent, const std::string& title, const std::string& message) {
  Show(SDL_MESSAGEBOX_ERROR, parent, title, IsValidUtf8(message) ? message : Cp1250ToUtf8(message));
}
