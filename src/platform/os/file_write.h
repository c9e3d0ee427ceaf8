#pragma once
// Writing a whole file so that it is either the old one or the new one, never a part: the bytes go to a
// temporary file beside it, which is synced and renamed over it, and the rename is synced too.
#include <sys/types.h>

#include <optional>
#include <string>

namespace os {

// Why a replacement failed: what went wrong and the system's error number (0: none).
struct WriteFailure {
  std::string What;
  int Error = 0;
};

// Replaces `target` (which must not be a symbolic link: pass what it points at) with `bytes` through
// `target.tmp`, giving the new file `mode` when set. Nothing when it worked; on a failure the old file is
// left as it was and no temporary file stays behind.
std::optional<WriteFailure> ReplaceFile(const std::string& target, const void* bytes, size_t size,
                                        std::optional<mode_t> mode = std::nullopt);

// Writes `bytes` to `path`, making the folders on the way. EInOutError naming the file and the reason when
// any step fails; the old file, if any, is then left as it was and no temporary file stays behind.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace os
