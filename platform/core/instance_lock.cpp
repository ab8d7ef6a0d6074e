// Single-instance lock files.
#include "platform/core/instance_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/core/byte_range_lock.h"

std::string InstanceLockFile(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
    return std::string(runtime) + "/" + name + ".lock";
  const char* temp = std::getenv("TMPDIR");
  // A value that is no absolute path is passed over. The user's number in the name keeps users
  // apart in a folder they share.
  const std::string folder = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
  return folder + "/" + name + "-" + std::to_string(getuid()) + ".lock";
}

int AcquireInstanceLock(const std::string& file) {
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  // fstat asks about the descriptor already open, so the file checked is the very one that gets
  // locked.
  const bool own_plain_file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid();
  if (!own_plain_file || !TryLockBytes(fd, 0, 1, TByteLockKind::Exclusive)) {
    close(fd);
    return -1;
  }
  // The descriptor stays open on purpose: closing it would give up the lock.
  return fd;
}
