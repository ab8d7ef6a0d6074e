// A stream over a new temporary file in the system's temporary folder. The file is created
// for reading and writing when the stream is made and deleted when the stream is destroyed.
#pragma once

#include <memory>
#include <string>

#include "platform/core/stream.h"

class QTemporaryFile;

class TVqTempFileStream : public TStream {
 public:
  // Creates a file whose name starts with prefix. Throws EStreamError when it cannot.
  explicit TVqTempFileStream(const std::string& prefix);
  ~TVqTempFileStream() override;
  TVqTempFileStream(const TVqTempFileStream&) = delete;
  TVqTempFileStream& operator=(const TVqTempFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;

  const std::string& FileName() const { return file_name_; }

 private:
  std::unique_ptr<QTemporaryFile> file_;
  std::string file_name_;
};
