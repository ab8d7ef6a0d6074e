// The file writer: positioned writes and data flushes of the database file and its journal,
// with the fault plan tests set. Below the page file and the journal, on the platform's
// positioned I/O.
#include "engine/storage/file_writer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/positioned_io.h"

size_t TFileWriter::Permit(size_t wanted) {
  const uint64_t first = count_;
  if (plan_ == TPlan::None || first + wanted <= trip_at_) {
    count_ += wanted;
    return wanted;
  }
  const size_t allowed = first >= trip_at_ ? 0 : static_cast<size_t>(trip_at_ - first);
  count_ = first + allowed + 1;  // the refused one counts too
  if (plan_ == TPlan::Fail && --failures_ == 0) plan_ = TPlan::None;
  return allowed;
}

namespace {

// What a refused write or flush does: a Stop plan ends the program here.
bool Trip(bool stop) {
  if (stop) {
    kill(getpid(), SIGKILL);
    for (;;) pause();  // the signal arrives before this returns
  }
  errno = ENOSPC;
  return false;
}

}  // namespace

bool TFileWriter::WriteAt(int fd, const void* buffer, size_t count, int64_t offset,
                          size_t pieces) {
  const size_t allowed = Permit(pieces);
  if (allowed == pieces) return WriteFullyAt(fd, buffer, count, offset);
  const bool stop = plan_ == TPlan::Stop;
  if (allowed > 0 && !WriteFullyAt(fd, buffer, allowed * (count / pieces), offset)) return false;
  return Trip(stop);
}

bool TFileWriter::WritePartsAt(int fd, const iovec* parts, size_t count, int64_t offset) {
  const size_t allowed = Permit(count);
  if (allowed == count) return WritePartsFullyAt(fd, parts, count, offset);
  const bool stop = plan_ == TPlan::Stop;
  if (allowed > 0 && !WritePartsFullyAt(fd, parts, allowed, offset)) return false;
  return Trip(stop);
}

bool TFileWriter::Flush(int fd, bool metadata) {
  const bool stop = plan_ == TPlan::Stop;
  if (Permit(1) == 0) return Trip(stop);
  int result;
  do {
    result = metadata ? fsync(fd) : fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void TFileWriter::FailAfter(uint64_t writes, uint64_t failures) {
  plan_ = TPlan::Fail;
  trip_at_ = count_ + writes;
  failures_ = failures;
}

void TFileWriter::StopAfter(uint64_t writes) {
  plan_ = TPlan::Stop;
  trip_at_ = count_ + writes;
}
