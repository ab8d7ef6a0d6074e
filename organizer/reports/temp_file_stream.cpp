// Temporary file streams over QTemporaryFile.
#include "organizer/reports/temp_file_stream.h"

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>

// Maps the stream interface onto a QTemporaryFile, which picks a unique name and removes the file
// on destruction. The name is read after open(), since the X's of the pattern are replaced then.
TVqTempFileStream::TVqTempFileStream(const std::string& prefix)
    : file_(std::make_unique<QTemporaryFile>(QDir::tempPath() + QDir::separator() +
                                             QString::fromStdString(prefix) + "XXXXXX.tmp")) {
  if (!file_->open())
    throw EStreamError("Cannot create temporary file: " + file_->errorString().toStdString());
  file_name_ = file_->fileName().toStdString();
}

// Defined here because unique_ptr needs the complete QTemporaryFile, which the header only
// declares.
TVqTempFileStream::~TVqTempFileStream() = default;

int64_t TVqTempFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const qint64 n = file_->read(static_cast<char*>(buffer), count);
  // Qt reports an error as -1; callers get 0 bytes instead.
  return n < 0 ? 0 : n;
}

int64_t TVqTempFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const qint64 n = file_->write(static_cast<const char*>(buffer), count);
  return n < 0 ? 0 : n;
}

int64_t TVqTempFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = file_->pos();
  if (origin == TSeekOrigin::soEnd) base = file_->size();
  // A target before the start is clamped: in a 10-byte file, offset -20 from the end gives 0.
  file_->seek(std::max<int64_t>(0, base + offset));
  return file_->pos();
}

int64_t TVqTempFileStream::Size() { return file_->size(); }
