// Byte streams: the abstract TStream with a position and a size, a growable in-memory
// stream and a file stream. Read and Write move as far as they can and return the count;
// ReadBuffer and WriteBuffer insist on the whole count and throw EStreamError otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exception.h"

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes into buffer; returns how many were read.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes up to count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size);

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

  // Throws EStreamError("Stream read error") when fewer than count bytes remain.
  void ReadBuffer(void* buffer, int64_t count);
  // Throws EStreamError("Stream write error") when not all bytes were written.
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source (all of it from its start when count is 0).
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over a growable byte vector that it owns.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;
  void Clear();

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }

  bool LoadFromFile(const std::string& path);
  bool SaveToFile(const std::string& path) const;

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

// A stream over a file descriptor it owns.
class TFileStream : public TStream {
 public:
  enum Mode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

  // Throws EStreamError("Cannot open file \"<path>\". <reason>") on failure, or for fmCreate
  // "Cannot create file \"<path>\". <reason>".
  TFileStream(const std::string& path, Mode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  int Handle() const { return fd_; }

 private:
  int fd_ = -1;
};
