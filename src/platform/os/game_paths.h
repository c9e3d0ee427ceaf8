#pragma once
#include <string>

namespace os {

// Data paths are written the way the game's files name them ("levels\level01.lvl", "data\gui.layout");
// this turns them into paths relative to the working folder (the executable's folder). When the game's
// read-only files live apart from the working folder (an installed game), paths under "data" and "lang" and
// the file "score.ini" lead there instead.
std::string GamePath(const std::string& path);

// The folder of the read-only game files when it is not the working folder; empty: the working folder.
void SetGameFilesFolder(const std::string& folder);
const std::string& GameFilesFolder();

// The folder that holds the running executable.
std::string ExecutableFolder();

bool FileExists(const std::string& path);

}  // namespace os
