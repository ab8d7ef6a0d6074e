// Byte-range locks through fcntl's open-file-description locks (F_OFD_SETLK). Plain POSIX
// record locks belong to the process and vanish when any descriptor of the file is closed,
// which would let one connection's close drop another connection's locks; description locks
// behave like the per-handle locks the engine was designed around.
#include "platform/core/byte_range_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/core/exception.h"

namespace {

// Fills a lock request; false when the range does not fit the system's signed offsets.
bool Describe(uint64_t offset, uint64_t length, short type, struct flock* request) {
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > limit || length > limit - offset) return false;
  std::memset(request, 0, sizeof *request);
  request->l_type = type;
  request->l_whence = SEEK_SET;
  request->l_start = static_cast<off_t>(offset);
  request->l_len = static_cast<off_t>(length);
  request->l_pid = 0;  // must be 0 for description locks
  return true;
}

bool Request(int fd, struct flock* request) {
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, request) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool TryLockBytes(int fd, uint64_t offset, uint64_t length, TByteLockKind kind) {
  Assert(length > 0, "Byte-range lock of zero length", "byte_range_lock");
  struct flock request;
  const short type = kind == TByteLockKind::Exclusive ? F_WRLCK : F_RDLCK;
  if (!Describe(offset, length, type, &request)) return false;
  return Request(fd, &request);
}

bool UnlockBytes(int fd, uint64_t offset, uint64_t length) {
  Assert(length > 0, "Byte-range unlock of zero length", "byte_range_lock");
  struct flock request;
  if (!Describe(offset, length, F_UNLCK, &request)) return false;
  return Request(fd, &request);
}

bool OthersLockBytes(int fd, uint64_t offset, uint64_t length) {
  Assert(length > 0, "Byte-range probe of zero length", "byte_range_lock");
  struct flock request;
  if (!Describe(offset, length, F_WRLCK, &request)) return false;
  for (;;) {
    if (fcntl(fd, F_OFD_GETLK, &request) == 0) return request.l_type != F_UNLCK;
    if (errno != EINTR) return false;
  }
}
