// The file writer: positioned writes, cuts and data flushes of the database file and its
// journal, with the fault plan and the observer tests set. Below the page file and the
// journal, on the platform's positioned I/O.
#include "engine/storage/file_writer.h"

#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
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
  const bool stop = plan_ == TPlan::Stop;
  const size_t piece = count / pieces;
  const size_t through = allowed == pieces ? count : allowed * piece;
  if (through > 0 && !WriteFullyAt(fd, buffer, through, offset)) return false;
  if (observer_)
    for (size_t done = 0; done < through; done += piece)
      observer_->Written(fd, static_cast<const uint8_t*>(buffer) + done,
                         std::min(piece, through - done), offset + static_cast<int64_t>(done));
  return allowed == pieces || Trip(stop);
}

bool TFileWriter::WritePartsAt(int fd, const iovec* parts, size_t count, int64_t offset) {
  const size_t allowed = Permit(count);
  const bool stop = plan_ == TPlan::Stop;
  if (allowed > 0 && !WritePartsFullyAt(fd, parts, allowed, offset)) return false;
  if (observer_)
    for (size_t i = 0; i < allowed; offset += static_cast<int64_t>(parts[i].iov_len), ++i)
      observer_->Written(fd, parts[i].iov_base, parts[i].iov_len, offset);
  return allowed == count || Trip(stop);
}

bool TFileWriter::Truncate(int fd, int64_t length) {
  const bool stop = plan_ == TPlan::Stop;
  if (Permit(1) == 0) return Trip(stop);
  int result;
  do {
    result = ftruncate(fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result == 0 && observer_) observer_->Truncated(fd, length);
  return result == 0;
}

bool TFileWriter::Flush(int fd, bool metadata) {
  const bool stop = plan_ == TPlan::Stop;
  if (Permit(1) == 0) return Trip(stop);
  int result;
  do {
    result = metadata ? fsync(fd) : fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  if (result == 0 && observer_) observer_->Flushed(fd);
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
