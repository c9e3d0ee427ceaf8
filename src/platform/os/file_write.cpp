/*
 * Writes whole files by way of a temporary one. WriteFileAtomically makes the folders, hands the
 * bytes to ReplaceFile and turns a returned failure into an exception. ReplaceFile writes, syncs
 * and closes the temporary file before renaming it, so the target is not touched until the new
 * content is complete.
 */
#include "platform/os/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/os/errors.h"

namespace os {

std::optional<WriteFailure> ReplaceFile(const std::string& target, const void* bytes, size_t size,
                                        std::optional<mode_t> mode) {
  // One fixed temporary name: a file left by an interrupted write is simply replaced by the next one.
  const std::string temp = target + ".tmp";
  // O_EXCL makes open fail on a name that exists, so a leftover has to go first.
  unlink(temp.c_str());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return WriteFailure{"cannot create the temporary file \"" + temp + "\"", errno};
  // The error number comes in as an argument, so it is read before close and unlink can change
  // errno.
  auto abandon = [&](const std::string& what, int err) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return WriteFailure{what, err};
  };
  if (mode) fchmod(fd, *mode & 07777);  // a failure here is harmless: the file just keeps the default mode

  const char* data = static_cast<const char*>(bytes);
  size_t put = 0;
  // write may take fewer bytes than asked, so each round goes on from put; with size 0 the loop is
  // skipped and the file is empty.
  while (put < size) {
    const ssize_t n = write(fd, data + put, size - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("cannot write", n < 0 ? errno : EIO);
    put += static_cast<size_t>(n);
  }
  // Synced before the rename, or a crash could leave the new name on incomplete data.
  if (fsync(fd) != 0) return abandon("cannot write", errno);
  const int closed = close(fd);
  // Keeps abandon from closing the descriptor a second time.
  fd = -1;
  if (closed != 0) return abandon("cannot write", errno);
  if (std::rename(temp.c_str(), target.c_str()) != 0) return abandon("cannot replace the file", errno);

  // Make the rename itself durable; the new file is already complete either way.
  const std::string parent = std::filesystem::path(target).parent_path().string();
  const std::string folder = parent.empty() ? std::string(".") : parent;
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return std::nullopt;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  auto fail = [&path](const std::string& what, int err) {
    throw EInOutError("Cannot write \"" + path + "\": " + what +
                      (err ? std::string(": ") + std::strerror(err) : ""));
  };
  const std::filesystem::path target(path);
  if (target.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // The message already holds the system's text, so 0 keeps fail from adding another.
    if (ec) fail("cannot create the folder \"" + target.parent_path().string() + "\": " + ec.message(), 0);
  }
  if (const auto failure = ReplaceFile(path, bytes.data(), bytes.size())) fail(failure->What, failure->Error);
}

}  // namespace os
