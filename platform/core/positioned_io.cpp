// Positioned whole reads and writes with pread and pwrite, and the size of an open file.
#include "platform/core/positioned_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

size_t ReadFullyAt(int fd, void* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t n = pread(fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool WriteFullyAt(int fd, const void* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t n = pwrite(fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t FileSizeOf(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}
