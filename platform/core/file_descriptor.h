// An open file descriptor that closes itself when it goes out of scope.
#pragma once

#include <unistd.h>

#include <cerrno>

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // The descriptor; negative when the open failed or it was released.
  int get() const { return fd_; }
  // Hands the descriptor over: it is no longer closed here.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; the error of close, 0 when none.
  int Close() { return close(release()) == 0 ? 0 : errno; }

 private:
  int fd_;
};
