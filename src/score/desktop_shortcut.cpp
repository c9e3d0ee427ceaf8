/*
 * Writes a two-line shortcut file after checking that its name cannot lead out of the folder; a
 * bad name or a failed open, write or close raises EInOutError.
 */
#include "score/desktop_shortcut.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/code_page.h"
#include "platform/os/errors.h"

namespace score {

std::string WriteInternetShortcut(const std::string& folder, const std::string& cp1250Name,
                                  const std::string& address) {
  const std::string name = os::Cp1250ToUtf8(cp1250Name);
  // The length 3 makes the NUL one of the characters searched for; without it the string would end
  // before it.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    throw EInOutError("Cannot create the desktop shortcut \"" + name +
                      ".url\": the name is not a plain file name");
  const std::string path = folder + "/" + name + ".url";
  const std::string content = "[InternetShortcut]\r\nURL=" + address + "\r\n";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw EInOutError("Cannot create the desktop shortcut \"" + path + "\": " + std::strerror(errno));
  const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  // Saved before fclose, which may change errno. The close is checked too, because buffered bytes
  // may reach the disk only then.
  const int writeError = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed)
    throw EInOutError("Cannot write the desktop shortcut \"" + path +
                      "\": " + std::strerror(written ? errno : writeError));
  return path;
}

}  // namespace score
