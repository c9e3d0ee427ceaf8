/*
 * Reads and writes the sound settings as KEY=value lines in a small text file. Reading starts from
 * the defaults and replaces a field only when its text passes a strict number check, so one bad
 * line does not spoil the other. Writing clamps the volume to the same range as reading and
 * reports failure by exception.
 */
#include "sound/sound_settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "text/key_value_lines.h"

namespace {

// "80%" fails because parsing stops before the end, but value is already 80 by then: use it only
// after true.
bool WholeNumber(const std::string& text, int& value) {
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  return ec == std::errc() && end == last && !text.empty();
}

}  // namespace

namespace sound {

TSoundSettings ReadSettings(const std::string& path) {
  TSoundSettings read;
  std::vector<std::string> lines;
  try {
    lines = text::SplitLines(text::ReadWholeFile(os::GamePath(path), "Sound settings file"));
  } catch (const EInOutError&) {
    return read;
  }
  int value = 0;
  if (WholeNumber(text::SettingValue(lines, "VOLUME"), value)) read.Volume = std::clamp(value, 0, 100);
  if (WholeNumber(text::SettingValue(lines, "MUTED"), value)) read.Muted = value != 0;
  return read;
}

void WriteSettings(const std::string& path, const TSoundSettings& settings) {
  const std::string file = os::GamePath(path);
  const std::string content = "VOLUME=" + std::to_string(std::clamp(settings.Volume, 0, 100)) +
                              "\r\nMUTED=" + (settings.Muted ? "1" : "0") + "\r\n";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out)
    throw EInOutError("Sound settings file \"" + file + "\": cannot write (" + std::strerror(errno) + ")");
  const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  // Saved now because fclose may overwrite errno.
  const int err = errno;
  // Buffered bytes may be written only here, so a full disk can first show as a failed close.
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed)
    throw EInOutError("Sound settings file \"" + file + "\": cannot write (" +
                      std::strerror(written ? errno : err) + ")");
}

}  // namespace sound
