#pragma once
#include <string>

namespace os {

// The user's desktop folder: what `xdg-user-dir DESKTOP` prints when that program exists and succeeds, else
// $HOME/Desktop. The folder may not exist.
std::string DesktopFolder();

}  // namespace os
