#pragma once
// The Internet shortcut that keeps a score address for later: "<folder>/<name>.url" with the lines
// "[InternetShortcut]" and "URL=<address>", each ended by CR LF.
#include <string>

namespace score {

// The name is Windows-1250 text from the language file; the file name is its UTF-8 form. A name that is
// empty,
// "." or "..", or holds "/", "\" or a NUL would put the file elsewhere than in the folder: EInOutError. An
// existing file of that name is replaced; a file that cannot be written raises EInOutError naming it.
// Returns the path written.
std::string WriteInternetShortcut(const std::string& folder, const std::string& cp1250Name,
                                  const std::string& address);

}  // namespace score
