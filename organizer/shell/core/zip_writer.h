// Zip archives written in one pass, as the backup makes them: for each file a local header,
// its bytes (stored or deflated, and enciphered with AES-256 when a password is given, in the
// archive format's standard way that unzip tools with AES support read: a salt and password
// verifier before the data, AES in counter mode over it, HMAC-SHA1 after it), then the
// central directory. Sizes and offsets too large for the 32-bit fields, or more entries than
// the 16-bit counts hold, go into the 64-bit records. The archive is written to a temporary
// file beside it, which takes its name only when the archive is whole.
//
// The functions return 0 or the zip library's error code (ZIP_ER_READ, ZIP_ER_WRITE, ...),
// the codes the backup log keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TZipWriter {
 public:
  // Sizes and offsets from this value on are written to the 64-bit records (and entry counts
  // from it or 0xFFFF, whichever is lower).
  static constexpr uint64_t kZip64Limit = 0xFFFFFFFF;

  // The archive at path; zip64_limit lower than kZip64Limit lets tests try the 64-bit records
  // on small archives.
  explicit TZipWriter(std::string path, uint64_t zip64_limit = kZip64Limit);
  // An archive not finished leaves no file behind.
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // Creates the temporary file, with the mode of the archive it replaces when there is one.
  int Begin();

  // Adds the file at source under name (UTF-8), deflated or stored as it is, enciphered when
  // password is not empty.
  int AddFile(const std::string& name, const std::string& source, bool deflate,
              const std::string& password);

  // Writes the central directory, closes the temporary file, runs before_replace (when set)
  // and gives the temporary file the archive's name; an archive there before is removed
  // first rather than renamed over.
  int Finish(const std::function<void()>& before_replace = {});

 private:
  struct TEntry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;  // of the bytes themselves: stored or deflated
    bool enciphered = false;
    bool zip64_sizes = false;  // sizes in the 64-bit extra field, in both headers
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint64_t compressed = 0;  // what the archive holds, with the encryption's own bytes
    uint64_t size = 0;
    uint64_t offset = 0;  // of the local header
    uint32_t mode = 0;
  };

  static void PutEntryFields(std::string& header, const TEntry& entry, size_t extra_length);
  std::string LocalHeader(const TEntry& entry) const;
  std::string CentralHeader(const TEntry& entry) const;
  std::string EndRecords(uint64_t directory_offset, uint64_t directory_size) const;
  class TAesEncipher;
  int WriteData(int in, TEntry& entry, bool deflate, const std::string& password);
  int WriteStored(int in, TEntry& entry, TAesEncipher& cipher);
  int WriteDeflated(int in, TEntry& entry, TAesEncipher& cipher);

  bool Append(const void* data, size_t count);
  bool Patch(uint64_t at, const void* data, size_t count);
  bool Flush();
  uint64_t Position() const { return buffer_start_ + buffer_.size(); }
  void Discard();

  std::string path_;
  std::string temp_;
  uint64_t limit_;
  int fd_ = -1;
  std::vector<uint8_t> buffer_;  // bytes from buffer_start_ on, not written yet
  uint64_t buffer_start_ = 0;
  std::vector<TEntry> entries_;
};
