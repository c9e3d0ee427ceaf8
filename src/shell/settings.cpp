/*
 * Keeps the launcher's choices as key=value text. Reading passes both indices through WholeNumber
 * and falls back to defaults on failure, so callers get no EInOutError from it; writing builds the
 * whole text first and reports failure by throwing.
 */
#include "shell/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"

namespace {

// A whole decimal number with an optional sign and nothing else: no spaces, no empty text, no trailing
// letters.
std::optional<int> WholeNumber(const std::string& text) {
  size_t start = 0;
  // from_chars accepts a minus but no plus, so the plus is skipped here.
  if (!text.empty() && text[0] == '+') start = 1;
  if (start < text.size() && text[start] == '-' && start == 1) return std::nullopt;  // "+-4"
  int value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  // Overflow sets ec, while "12a" leaves end short of last; both are refused.
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

}  // namespace

namespace shell {

LauncherSettings ReadSettings(const std::string& path) {
  try {
    const auto lines = text::SplitLines(text::ReadWholeFile(os::GamePath(path), "Settings file"));
    LauncherSettings read;
    const auto resolution = WholeNumber(text::ValueOfKey(lines, "RESOLUTION"));
    if (!resolution) return LauncherSettings{};
    read.Resolution = *resolution;
    const auto depth = WholeNumber(text::ValueOfKey(lines, "BPP"));
    // A fresh object is returned so that a good RESOLUTION is not kept beside a bad BPP.
    if (!depth) return LauncherSettings{};
    read.Depth = *depth;
    // A value other than exactly "CZ" selects English, although the default is Czech.
    read.Czech = text::ValueOfKey(lines, "LANGUAGE") == "CZ";
    return read;
  } catch (const EInOutError&) {
    return LauncherSettings{};
  }
}

void WriteSettings(const std::string& path, int resolutionIndex, int depthIndex, bool czech) {
  const std::string file = os::GamePath(path);
  const std::string content = "RESOLUTION=" + std::to_string(resolutionIndex) +
                              "\r\nBPP=" + std::to_string(depthIndex) +
                              "\r\nLANGUAGE=" + (czech ? "CZ" : "EN") + "\r\n";
  // Binary mode keeps the CR LF ends as written.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) throw EInOutError("Settings file \"" + file + "\": cannot write (" + std::strerror(errno) + ")");
  const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  // Saved now because fclose may change errno.
  const int err = errno;
  // Buffered data may fail only at closing, so this result counts as well.
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed)
    throw EInOutError("Settings file \"" + file + "\": cannot write (" +
                      std::strerror(written ? errno : err) + ")");
}

}  // namespace shell
