// Memory and file streams.
#include "platform/core/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

// Seeks to the end to learn the size, then puts the position back so that a caller midway through
// the stream is not disturbed.
int64_t TStream::Size() {
  const int64_t here = Position();
  const int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

// Default for streams of fixed size; the memory and file streams both override it.
void TStream::SetSize(int64_t) { throw EStreamError("Stream cannot change its size"); }

// After a short read the position has already moved past the bytes that were read, even though the
// call throws.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // Size puts the position back where SetPosition left it, so the loop starts at byte 0 of the
  // source.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  uint8_t chunk[65536];
  int64_t left = count;
  while (left > 0) {
    // 150000 bytes travel as 65536, 65536 and 18928. If the source ends early, ReadBuffer throws
    // with the earlier chunks already written.
    const int64_t n = std::min<int64_t>(left, sizeof chunk);
    source.ReadBuffer(chunk, n);
    WriteBuffer(chunk, n);
    left -= n;
  }
  return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // Seek may leave the position past the end; this test keeps the subtraction below from going
  // negative.
  if (count <= 0 || position_ >= Size()) return 0;
  const int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Growing fills any gap with zeros: writing 2 bytes at position 8 of a 5-byte stream gives 10
  // bytes, with bytes 5 to 7 zero.
  if (position_ + count > Size()) data_.resize(static_cast<size_t>(position_ + count));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = position_;
  if (origin == TSeekOrigin::soEnd) base = Size();
  // Clamps at the start but not at the end, so a later Write can extend the stream from beyond it.
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

bool TMemoryStream::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A failed open leaves the old bytes and position untouched.
  if (!in) return false;
  data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  position_ = 0;
  return true;
}

bool TMemoryStream::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
  return static_cast<bool>(out);
}

TFileStream::TFileStream(const std::string& path, Mode mode) {
  int flags = O_RDONLY;
  if (mode == fmOpenWrite) flags = O_WRONLY;
  if (mode == fmOpenReadWrite) flags = O_RDWR;
  if (mode == fmCreate) flags = O_RDWR | O_CREAT | O_TRUNC;
  // The 0644 mode matters only when O_CREAT makes a new file, and the umask still applies.
  // O_CLOEXEC keeps the descriptor out of programs started by exec.
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw EStreamError((mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") +
                       path + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops because read may deliver less than asked. A signal before any data retries; end of file or
// an error ends the loop with the count so far.
int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, static_cast<uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::write(fd_, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // Stopping on 0 as well as on errors prevents an endless loop when nothing more is accepted.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
  if (origin == TSeekOrigin::soEnd) whence = SEEK_END;
  const off_t result = ::lseek(fd_, offset, whence);
  // A target before the start throws here, whereas TMemoryStream clamps it to 0.
  if (result < 0) throw EStreamError(std::string("Stream seek error: ") + std::strerror(errno));
  return result;
}

// ftruncate does not move the file position, so after a shrink it may lie past the end.
void TFileStream::SetSize(int64_t size) {
  if (::ftruncate(fd_, size) != 0)
    throw EStreamError(std::string("Cannot set the file size: ") + std::strerror(errno));
}
