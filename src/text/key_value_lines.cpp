/*
 * Reads KEY=value text and finds the value of a key in it. ReadWholeFile returns the raw bytes,
 * SplitLines cuts them into lines without their endings, and the two lookups scan those lines from
 * the top. Callers cannot tell a missing key from an empty value, and no state is kept between
 * calls.
 */
#include "text/key_value_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/errors.h"

namespace text {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      // CR LF counts as one end: in "a\r\nb" the LF is skipped and start becomes 3, giving "a" and
      // "b" with no empty line between.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace text

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; accented letters must match byte for byte.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string WithoutBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // For text of blanks alone, substr would throw if it were given npos as its start.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

namespace text {

std::string SettingValue(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (SameIgnoringCase(WithoutBlanks(line.substr(0, eq)), key)) return WithoutBlanks(line.substr(eq + 1));
  }
  return "";
}

std::string ValueOfKey(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (SameIgnoringCase(line.substr(0, eq), key)) return line.substr(eq + 1);
  }
  return "";
}

std::string ReadWholeFile(const std::string& file, const std::string& what) {
  auto fail = [&](const char* action, int err) {
    throw EInOutError(what + " \"" + file + "\": " + action + " (" + std::strerror(err) + ")");
  };
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // fail always throws, so fd is valid from here on.
  if (fd < 0) fail("cannot open", errno);
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may overwrite errno, so the read's error is saved first.
      const int err = errno;
      close(fd);
      fail("cannot read", err);  // a folder opens fine and fails here
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return content;
}

}  // namespace text
