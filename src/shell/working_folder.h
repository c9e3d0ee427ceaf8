#pragma once
// Where the game reads its files and where it works. Built or unpacked as one folder, the game works beside
// its executable, as it always has. Installed (the executable in games/, its files in
// ../share/games/drumtopple) or in a folder the player may not write, it works in the player's own folder,
// $XDG_DATA_HOME/drumtopple
// (~/.local/share/drumtopple): the level files (the results), kroll.ini, player.ini, scshots and designs
// (the won designs, and in designs/outbox those on their way to the score server) live there, while data,
// lang and score.ini are read from the game's files. Nothing installed is ever written.
#include <string>
#include <vector>

struct GameFolders {
  std::string Files;     // data/, lang/, score.ini and the level files as shipped
  std::string Working;   // the working folder: levels/, kroll.ini, scshots/
  bool PerUser = false;  // Working is the player's own folder, filled from Files at start
};

struct PlayerEnvironment {
  std::string XdgDataHome;  // $XDG_DATA_HOME, empty when unset
  std::string Home;         // $HOME, empty when unset
  static PlayerEnvironment FromProcess();
};

// The installed files relative to the executable's folder.
inline constexpr const char* InstalledFilesFolder = "../share/games/drumtopple";

namespace shell {

// Decides the folders for an executable in executableFolder. Looks at the file system only (what exists, what
// may be written). A per-user folder that cannot be named (no usable HOME) raises EInOutError.
GameFolders ChooseGameFolders(const std::string& executableFolder, const PlayerEnvironment& env);

// Makes the per-user working folder ready: creates it with levels/ and scshots/, and copies each level file
// from Files/levels that the player does not have yet (an existing one is never overwritten: it holds the
// results). Does nothing for a working folder beside the executable. A failure raises EInOutError naming the
// path.
void PrepareWorkingFolder(const GameFolders& folders, const std::vector<std::string>& levelFiles);

// Where the shipped copies of the level files are: <Files>/shipped/levels in a build folder, <Files>/levels
// for a player's own folder, none (empty) for a game folder that plays in its only copies.
std::string ShippedLevelsFolder(const GameFolders& folders);

}  // namespace shell

namespace shell {

// Where the design that won level `levelIndex` (0 = the first) is kept in the working folder:
// designs/levelNN.solution, NN from 01.
std::string WonDesignFile(int levelIndex);

}  // namespace shell
