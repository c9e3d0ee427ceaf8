#pragma once
#include <string>

// Data paths are written the way the game's files name them ("levels\level01.lvl", "data\gui.layout");
// this turns them into paths relative to the working folder (the executable's folder).
std::string GamePath(const std::string& path);

// The folder that holds the running executable.
std::string ExecutableFolder();

bool FileExists(const std::string& path);
