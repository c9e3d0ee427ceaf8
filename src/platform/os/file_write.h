#pragma once
// Writing a whole file so that it is either the old one or the new one, never a part: the bytes go to a
// temporary file beside it, which is synced and renamed over it.
#include <string>

namespace os {

// Writes `bytes` to `path`, making the folders on the way. EInOutError naming the file and the reason when
// any step fails; the old file, if any, is then left as it was and no temporary file stays behind.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace os
