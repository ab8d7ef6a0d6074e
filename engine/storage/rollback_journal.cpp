// The rollback journal: building a commit's journal, writing it before the commit touches
// the database file, removing it at the commit point, and playing it back after a failed or
// interrupted commit. Used by the page file, which decides through its journal lock when;
// it writes through the page file's file writer.
#include "engine/storage/rollback_journal.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/storage/binary_le.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/engine_errors.h"
#include "platform/core/format.h"
#include "platform/core/positioned_io.h"

namespace {

constexpr uint32_t kHeaderChecksumOffset = 60;

// A descriptor closed when the object goes.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The journal's checksum of length bytes, seeded: four lanes of a 64-bit multiply-rotate
// hash over 8-byte words (the tail byte by byte), folded to 32 bits. Quick enough to check
// every byte of every page; it tells torn and stale records from whole ones, not tampering.
uint32_t Checksum(const uint8_t* data, size_t length, uint32_t seed) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  auto mix = [](uint64_t hash, uint64_t word) {
    hash ^= word;
    return (hash << 29 | hash >> 35) * kMultiplier;
  };
  uint64_t lanes[4] = {seed ^ length * kMultiplier, seed + 1, seed + 2, seed + 3};
  size_t i = 0;
  for (; i + 32 <= length; i += 32)
    for (int lane = 0; lane < 4; ++lane) {
      uint64_t word;
      std::memcpy(&word, data + i + 8 * lane, sizeof word);
      lanes[lane] = mix(lanes[lane], word);
    }
  uint64_t hash = lanes[0];
  for (int lane = 1; lane < 4; ++lane) hash = mix(hash, lanes[lane]);
  for (; i < length; ++i) hash = mix(hash, data[i]);
  hash ^= hash >> 32;
  hash *= kMultiplier;
  return static_cast<uint32_t>(hash >> 32);
}

uint32_t RecordChecksum(const uint8_t* record, uint32_t page_size, uint32_t nonce) {
  return Checksum(record, page_size + 4, nonce);
}

// Whether header is a journal's: its magic and its checksum.
bool HeaderValid(const uint8_t* header) {
  return std::memcmp(header, kJournalMagic, sizeof kJournalMagic) == 0 &&
         GetLE32(header + kHeaderChecksumOffset) == Checksum(header, kHeaderChecksumOffset, 0);
}

[[noreturn]] void RaiseWriteFailure(const char* context, const std::string& what) {
  RaiseEngineError(9218, context, what + ": " + GetLastSystemErrorText());
}

}  // namespace

namespace {

uint32_t g_process_id = 0;  // 0 until asked for, and again in a forked child

void ForgetProcessId() { g_process_id = 0; }

}  // namespace

uint32_t CurrentProcessId() {
  static const bool kWatched = pthread_atfork(nullptr, nullptr, ForgetProcessId) == 0;
  if (g_process_id == 0 || !kWatched) g_process_id = static_cast<uint32_t>(getpid());
  return g_process_id;
}

std::string JournalFileNameFor(const std::string& database_file) {
  return database_file + "-journal";
}

void TRollbackJournal::SetDatabaseFile(const std::string& database_file) {
  file_name_ = JournalFileNameFor(database_file);
}

bool IsJournal(const std::string& journal_file) {
  // No file, or one shorter than a header (a journal cut back), holds none; otherwise the
  // header tells.
  TDescriptor fd(open(journal_file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0 || FileSizeOf(fd.Get()) < kJournalHeaderSize) return false;
  uint8_t header[kJournalHeaderSize];
  return ReadFullyAt(fd.Get(), header, sizeof header, 0) == sizeof header && HeaderValid(header);
}

void TRollbackJournal::FillHeader(uint8_t* header, uint32_t records) const {
  std::memset(header, 0, kJournalHeaderSize);
  std::memcpy(header, kJournalMagic, sizeof kJournalMagic);
  PutLE32(header + 8, kJournalVersion);
  PutLE32(header + 12, page_size_);
  PutLE32(header + 16, static_cast<uint32_t>(old_length_));
  PutLE32(header + 20, static_cast<uint32_t>(static_cast<uint64_t>(old_length_) >> 32));
  PutLE32(header + 24, nonce_);
  PutLE32(header + 28, records);
  PutLE32(header + kHeaderChecksumOffset, Checksum(header, kHeaderChecksumOffset, 0));
}

void TRollbackJournal::Begin(uint32_t page_size, int64_t old_length) {
  page_size_ = page_size;
  old_length_ = old_length;
  // Records left in the file by another commit never pass for this one's: the nonce differs
  // from one commit to the next, of this program and of others.
  ++commits_;
  nonce_ = static_cast<uint32_t>(
      (static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
       static_cast<uint64_t>(CurrentProcessId()) << 32 ^ commits_) *
          0x9E3779B97F4A7C15ull >>
      32);
  records_ = 0;
  if (record_size_ != RecordSize()) {
    record_buffers_.clear();
    record_size_ = RecordSize();
  }
}

void TRollbackJournal::AddPage(uint32_t address, const uint8_t* old_bytes) {
  if (records_ == record_buffers_.size())
    record_buffers_.push_back(TPageBufferPool::Shared().Take(record_size_));
  uint8_t* record = record_buffers_[records_].get();
  PutLE32(record, address);
  std::memcpy(record + 4, old_bytes, page_size_);
  PutLE32(record + 4 + page_size_, RecordChecksum(record, page_size_, nonce_));
  ++records_;
}

bool TRollbackJournal::FlushFolder() const {
  const std::string folder = std::filesystem::path(file_name_).parent_path().string();
  TDescriptor fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.Get() >= 0 && writer_.Flush(fd.Get(), true);
}

void TRollbackJournal::Write(int database_fd) {
  const char* context = "TRollbackJournal.Write";
  FillHeader(header_, records_);
  // The journal file stays open from one commit to the next. A closing program may have
  // deleted it meanwhile (never while this one holds the journal lock): a journal written
  // into a file that is no longer there would protect nothing, so it is opened anew then.
  if (fd_ >= 0 && LinkCountOf(fd_) <= 0) Close();
  // Only a new file needs its folder flushed for it to be found after the machine stopped.
  bool created = false;
  if (fd_ < 0) {
    fd_ = open(file_name_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) {
      fd_ = open(file_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      created = fd_ >= 0;
      // Whoever may write the database may play its journal back.
      struct stat info;
      if (created && fstat(database_fd, &info) == 0) (void)!fchmod(fd_, info.st_mode & 0777);
    }
    if (fd_ < 0) RaiseWriteFailure(context, "Unable to create the journal " + file_name_);
  }
  // The header and the records in one system call, each still a write of its own to the
  // writer's faults and observer. The order within it does not matter: nothing of the file
  // changes before the call has returned, and a journal cut short is never played back.
  parts_.clear();
  parts_.push_back({header_, kJournalHeaderSize});
  for (uint32_t i = 0; i < records_; ++i)
    parts_.push_back({record_buffers_[i].get(), RecordSize()});
  const bool written = writer_.WritePartsAt(fd_, parts_.data(), parts_.size(), 0) &&
                       (!flush_ || (writer_.Flush(fd_) && (!created || FlushFolder())));
  if (!written) {
    const int cause = errno;
    Invalidate();
    errno = cause;
    RaiseWriteFailure(context, "Unable to write the journal " + file_name_);
  }
}

bool TRollbackJournal::Invalidate() {
  if (fd_ < 0) {
    TDescriptor fd(open(file_name_.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0) return errno == ENOENT;
    return Invalidate(fd.Get(), FileSizeOf(fd.Get()), flush_);
  }
  // This connection's own journal, the file still open: its length is what was written.
  return Invalidate(fd_, kJournalHeaderSize + int64_t{records_} * RecordSize(), flush_);
}

bool TRollbackJournal::Invalidate(int fd, int64_t length, bool flush) {
  // The header is overwritten in place: one sector, which reaches the disk whole or not at
  // all, and the records behind it are never looked at again. The file keeps its blocks, so
  // that the next commit's journal overwrites them rather than allocating new ones, which
  // would make its flush write the file system's own journal too; a long one is cut back
  // afterwards, which needs no flush.
  const uint8_t zero[kJournalHeaderSize] = {};
  if (writer_.WriteAt(fd, zero, sizeof zero, 0) && (!flush || writer_.Flush(fd))) {
    if (length > kJournalKeptLength) (void)writer_.Truncate(fd, 0);
    return true;
  }
  // Failing that, emptied.
  const int cause = errno;
  if (writer_.Truncate(fd, 0) && (!flush || writer_.Flush(fd))) return true;
  errno = cause;
  return false;
}

bool TRollbackJournal::Discard() {
  Close();
  return unlink(file_name_.c_str()) == 0 || errno == ENOENT;
}

void TRollbackJournal::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TRollbackJournal::Apply(int database_fd, const TPageBufferPool::TBuffer* records,
                             uint32_t count, int64_t old_length, bool flush) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = records[i].get();
    if (!writer_.WriteAt(database_fd, record + 4, page_size_, GetLE32(record))) return false;
  }
  const int64_t size = FileSizeOf(database_fd);
  if (size < 0) return false;
  if (size > old_length && !writer_.Truncate(database_fd, old_length)) return false;
  return !flush || writer_.Flush(database_fd);
}

bool TRollbackJournal::Restore(int database_fd) {
  return Apply(database_fd, record_buffers_.data(), records_, old_length_, flush_);
}

bool TRollbackJournal::ReadRecord(int fd, uint32_t index, const TJournalPlayback& found,
                                  uint32_t nonce, std::vector<uint8_t>& record) const {
  const int64_t at = kJournalHeaderSize + int64_t{index} * RecordSize();
  if (ReadFullyAt(fd, record.data(), record.size(), at) != record.size()) return false;
  const uint32_t address = GetLE32(record.data());
  return address % page_size_ == 0 && address < found.OldLength &&
         GetLE32(record.data() + 4 + page_size_) ==
             RecordChecksum(record.data(), page_size_, nonce);
}

TJournalPlayback TRollbackJournal::PlayBack(int database_fd, uint32_t page_size) {
  const char* context = "TRollbackJournal.PlayBack";
  TJournalPlayback result;
  // The journal there now, by its name: the file this connection keeps open for its own
  // commits may have been deleted and another one made since.
  TDescriptor fd(open(file_name_.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ENOENT) return result;
    RaiseEngineError(8449, context, file_name_ + ": " + GetLastSystemErrorText());
  }
  uint8_t header[kJournalHeaderSize];
  if (ReadFullyAt(fd.Get(), header, sizeof header, 0) != sizeof header || !HeaderValid(header))
    return result;  // no journal: none was written, or its commit has ended
  result.Found = true;
  page_size_ = page_size;
  if (GetLE32(header + 8) != kJournalVersion || GetLE32(header + 12) != page_size)
    RaiseEngineError(kErrCorruptFile, context,
                     Format("%s: a journal of another format (version %u, pages of %u bytes) "
                            "is left to play back",
                            file_name_.c_str(), GetLE32(header + 8), GetLE32(header + 12)));
  result.Valid = true;
  result.Records = GetLE32(header + 28);
  result.OldLength =
      static_cast<int64_t>(GetLE32(header + 16) | uint64_t{GetLE32(header + 20)} << 32);
  const uint32_t nonce = GetLE32(header + 24);
  // All of the commit or nothing: the file is touched only when every record is there,
  // whole and of this header's commit. Otherwise the commit never began to write the file
  // (its journal reaches the disk first), and its journal goes unplayed. Record by record
  // both times, so that a long journal needs no more memory than a page.
  std::vector<uint8_t> record(RecordSize());
  uint32_t whole = 0;
  while (whole < result.Records && ReadRecord(fd.Get(), whole, result, nonce, record)) ++whole;
  if (whole == result.Records) {
    for (; result.Restored < result.Records; ++result.Restored) {
      if (!ReadRecord(fd.Get(), result.Restored, result, nonce, record) ||
          !writer_.WriteAt(database_fd, record.data() + 4, page_size, GetLE32(record.data())))
        RaiseWriteFailure(context, "Unable to restore the database file from its journal");
    }
    // Whoever wrote the journal may have flushed it: the file is put back for good before
    // the journal goes, whatever this program's own setting.
    if (!Apply(database_fd, nullptr, 0, result.OldLength, true))
      RaiseWriteFailure(context, "Unable to restore the database file from its journal");
  } else {
    DBLogger().AddLog("Journal", Format("%s: %u of %u records whole, nothing played back",
                                        file_name_.c_str(), whole, result.Records));
  }
  if (!Invalidate(fd.Get(), FileSizeOf(fd.Get()), true))
    RaiseWriteFailure(context, "Unable to end the journal " + file_name_);
  return result;
}
