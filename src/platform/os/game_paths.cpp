/*
 * Turns the game's spelling of paths into usable ones, with one process-wide folder that redirects
 * the read-only files once it is set.
 */
#include "platform/os/game_paths.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

std::string& FilesFolder() {
  static std::string folder;
  return folder;
}

// The game's own read-only files: pictures and fonts, language texts, the score server's settings.
bool IsReadOnlyGameFile(const std::string& path) {
  // Without a slash, find gives npos and substr takes the whole path, so a bare "data" matches
  // too.
  const std::string first = path.substr(0, path.find('/'));
  return first == "data" || first == "lang" || path == "score.ini";
}

}  // namespace

namespace os {

std::string GamePath(const std::string& path) {
  std::string result = path;
  for (char& c : result)
    if (c == '\\') c = '/';
  // Checked after the backslashes are turned, because the test looks for '/'. "data\logo.bmp" is
  // redirected, "levels\level01.lvl" stays relative.
  if (!FilesFolder().empty() && IsReadOnlyGameFile(result)) return FilesFolder() + "/" + result;
  return result;
}

void SetGameFilesFolder(const std::string& folder) {
  FilesFolder() = folder;
}

const std::string& GameFilesFolder() {
  return FilesFolder();
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(GamePath(path), ec);
}

}  // namespace os
