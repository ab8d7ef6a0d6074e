// Positioned whole reads and writes with pread, pwrite and pwritev, and the size and link
// count of an open file.
#include "platform/core/positioned_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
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

bool WritePartsFullyAt(int fd, const iovec* parts, size_t count, int64_t offset) {
  // The part being written and how much of it went already.
  size_t part = 0;
  size_t into = 0;
  while (part < count) {
    if (into == parts[part].iov_len) {
      ++part, into = 0;
      continue;
    }
    if (into > 0) {  // the rest of a part a short write left
      const char* rest = static_cast<const char*>(parts[part].iov_base) + into;
      if (!WriteFullyAt(fd, rest, parts[part].iov_len - into, offset)) return false;
      offset += static_cast<int64_t>(parts[part].iov_len - into);
      ++part, into = 0;
      continue;
    }
    const int batch = static_cast<int>(std::min<size_t>(count - part, IOV_MAX));
    const ssize_t n = pwritev(fd, parts + part, batch, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    offset += n;
    for (size_t left = static_cast<size_t>(n); left > 0;) {
      const size_t taken = std::min(left, parts[part].iov_len - into);
      left -= taken;
      into += taken;
      if (into == parts[part].iov_len) ++part, into = 0;
    }
  }
  return true;
}

namespace {

// The figures of mask of the open file fd; false when it cannot be looked at. Where statx
// gives them not (a system without it, one that refuses it, a file system that leaves a figure
// out), a whole fstat does.
bool LookAt(int fd, unsigned mask, struct statx& info) {
  if (statx(fd, "", AT_EMPTY_PATH, mask, &info) == 0 && (info.stx_mask & mask) == mask)
    return true;
  struct stat whole;
  if (fstat(fd, &whole) != 0) return false;
  info.stx_mask = mask;
  info.stx_size = static_cast<uint64_t>(whole.st_size);
  info.stx_nlink = static_cast<uint32_t>(whole.st_nlink);
  return true;
}

}  // namespace

int64_t FileSizeOf(int fd) {
  struct statx info;
  return LookAt(fd, STATX_SIZE, info) ? static_cast<int64_t>(info.stx_size) : -1;
}

int64_t LinkCountOf(int fd) {
  struct statx info;
  return LookAt(fd, STATX_NLINK, info) ? static_cast<int64_t>(info.stx_nlink) : -1;
}

int64_t ThreadDiskBytesRead() {
  struct rusage usage;
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return -1;
  return static_cast<int64_t>(usage.ru_inblock) * 512;
}
