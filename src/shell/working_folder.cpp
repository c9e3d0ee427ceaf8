#include "shell/working_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/os/errors.h"

namespace fs = std::filesystem;

namespace {

bool HasGameFiles(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder / "data", ec);
}

bool Writable(const fs::path& folder) {
  return access(folder.c_str(), W_OK) == 0;
}

// $XDG_DATA_HOME when it is an absolute path (a relative one is to be ignored), else ~/.local/share.
fs::path PlayerDataFolder(const PlayerEnvironment& env) {
  if (!env.XdgDataHome.empty() && fs::path(env.XdgDataHome).is_absolute()) return env.XdgDataHome;
  if (env.Home.empty() || !fs::path(env.Home).is_absolute())
    throw EInOutError(
        "Cannot find the player's folder for results: neither XDG_DATA_HOME nor HOME names an "
        "absolute folder");
  return fs::path(env.Home) / ".local" / "share";
}

void MakeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder))
    throw EInOutError("Cannot create the folder \"" + folder.string() +
                      "\": " + (ec ? ec.message() : std::string("a file of that name is in the way")));
}

// Copied under a temporary name and renamed, so an interrupted copy never leaves a short level file behind.
void CopyLevel(const fs::path& from, const fs::path& to) {
  const fs::path part = to.string() + ".part";
  std::error_code ec;
  fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(part, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    throw EInOutError("Cannot copy the level file \"" + from.string() + "\" to \"" + to.string() +
                      "\": " + ec.message());
  }
}

}  // namespace

PlayerEnvironment PlayerEnvironment::FromProcess() {
  PlayerEnvironment env;
  if (const char* v = std::getenv("XDG_DATA_HOME")) env.XdgDataHome = v;
  if (const char* v = std::getenv("HOME")) env.Home = v;
  return env;
}

namespace shell {

GameFolders ChooseGameFolders(const std::string& executableFolder, const PlayerEnvironment& env) {
  const fs::path beside = executableFolder;
  const fs::path installed = (beside / InstalledFilesFolder).lexically_normal();
  GameFolders folders;
  // Files beside the executable (the build tree, an unpacked game folder) win; without any, the folder beside
  // stays the answer so that the first missing file is reported there.
  const bool isInstalled = !HasGameFiles(beside) && HasGameFiles(installed);
  folders.Files = (isInstalled ? installed : beside).string();
  // An installed game is never written, even by a user who could (root): the package manager owns it.
  if (!isInstalled && Writable(beside)) {
    folders.Working = folders.Files;
    return folders;
  }
  folders.Working = (PlayerDataFolder(env) / "drumtopple").string();
  folders.PerUser = true;
  return folders;
}

void PrepareWorkingFolder(const GameFolders& folders, const std::vector<std::string>& levelFiles) {
  if (!folders.PerUser) return;
  const fs::path working = folders.Working;
  MakeFolder(working / "levels");
  MakeFolder(working / "scshots");
  for (const std::string& name : levelFiles) {
    const fs::path mine = working / "levels" / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(mine, ec))) continue;
    CopyLevel(fs::path(folders.Files) / "levels" / name, mine);
  }
}

std::string ShippedLevelsFolder(const GameFolders& folders) {
  std::error_code ec;
  const std::filesystem::path beside = std::filesystem::path(folders.Files) / "shipped" / "levels";
  if (std::filesystem::is_directory(beside, ec)) return beside.string();
  if (folders.PerUser) return (std::filesystem::path(folders.Files) / "levels").string();
  return "";
}

}  // namespace shell

namespace shell {

std::string WonDesignFile(int levelIndex) {
  char name[40];
  std::snprintf(name, sizeof name, "designs/level%02d.solution", levelIndex + 1);
  return name;
}

}  // namespace shell
