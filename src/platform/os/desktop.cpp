/*
 * Asks xdg-user-dir for the desktop folder and falls back to a path under the home folder.
 */
#include "platform/os/desktop.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/os/process.h"

namespace {

std::string HomeFolder() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return ".";
}

}  // namespace

namespace os {

std::string DesktopFolder() {
  if (auto printed = RunProgramOutput({"xdg-user-dir", "DESKTOP"})) {
    // The program ends its output with a newline, which would otherwise become part of the path.
    std::string folder = *printed;
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
    if (!folder.empty()) return folder;
  }
  return HomeFolder() + "/Desktop";
}

}  // namespace os
