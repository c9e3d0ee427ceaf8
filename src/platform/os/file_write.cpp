#include "platform/os/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/os/errors.h"

namespace os {

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  auto fail = [&path](const std::string& what, int err) {
    throw EInOutError("Cannot write \"" + path + "\": " + what +
                      (err ? std::string(": ") + std::strerror(err) : ""));
  };
  const std::filesystem::path target(path);
  if (target.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) fail("cannot create the folder \"" + target.parent_path().string() + "\": " + ec.message(), 0);
  }
  const std::string temp = path + ".tmp";
  unlink(temp.c_str());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot create a temporary file", errno);
  auto abandon = [&](const std::string& what, int err) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    fail(what, err);
  };
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) abandon("cannot write", n < 0 ? errno : EIO);
    put += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) abandon("cannot write", errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) abandon("cannot write", errno);
  if (std::rename(temp.c_str(), path.c_str()) != 0) abandon("cannot replace the file", errno);
}

}  // namespace os
