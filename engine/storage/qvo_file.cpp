// The page file: pages and raw runs of the database file, page encryption, and the file's
// transactions through the page and block caches. It sits above the caches and the ciphers
// and below the disk manager, which owns it.
#include "engine/storage/qvo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#include "engine/storage/blowfish.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/xor_scramble.h"
#include "platform/core/byte_range_lock.h"
#include "platform/core/positioned_io.h"

namespace {

const char kQvoFileUnit[] = "qvoDisk";

// The share mode lives in one byte far beyond any 32-bit file address: every connection
// holds it shared, an exclusive connection holds it alone.
constexpr uint64_t kShareModeLockByte = uint64_t{1} << 40;
// The journal lock, the byte after it: held alone by a commit or a playback of the journal.
constexpr uint64_t kJournalLockByte = kShareModeLockByte + 1;
// How long a commit or a playback waits for the journal lock, which others hold only while
// they write a commit or play a journal back.
constexpr auto kJournalLockWait = std::chrono::seconds(30);
constexpr int64_t kMaxFileSize = std::numeric_limits<int32_t>::max();

// Reads the count pages from address on into their buffers in one call; returns the number
// of pages read whole from the first on (a read that stops early gives the whole ones).
// Pages read in such runs are read once each, in address order: one system call for the run
// costs what touching them in the mapping would, without keeping them resident.
uint32_t ReadPagesAt(int fd, uint8_t* const* buffers, uint32_t count, uint32_t page_size,
                     uint32_t address) {
  constexpr uint32_t kMostPages = 64;
  iovec parts[kMostPages];
  count = std::min(count, kMostPages);
  for (uint32_t i = 0; i < count; ++i) parts[i] = {buffers[i], page_size};
  ssize_t n;
  do {
    n = preadv(fd, parts, static_cast<int>(count), address);
  } while (n < 0 && errno == EINTR);
  return n <= 0 ? 0 : static_cast<uint32_t>(static_cast<size_t>(n) / page_size);
}

// A run not read whole: the end of the file or an error.
[[noreturn]] void RaiseReadFailure(const char* context, const TErrorSender* sender) {
  RaiseEngineError(9217, context, "Unable to complete file read operation", sender);
}

[[noreturn]] void RaiseWriteFailure(const char* context, const TErrorSender* sender) {
  RaiseEngineError(9218, context,
                   "Unable to complete file write operation: " + GetLastSystemErrorText(), sender);
}

}  // namespace

struct TQvoFile::TBlowfishCipher {
  TBlowfishState state{};  // keyed by SetBlowKeyBuf
  bool keyed = false;
};

// Waits for the journal lock and holds it for its lifetime. With a descriptor that cannot
// write, it only waits until no other program holds the lock.
class TQvoFile::TJournalLock {
 public:
  explicit TJournalLock(TQvoFile& file) : file_(file) {
    auto pause = std::chrono::microseconds(50);
    const auto deadline = std::chrono::steady_clock::now() + kJournalLockWait;
    for (;;) {
      if (file.writable_descriptor_
              ? TryLockBytes(file.handle_, kJournalLockByte, 1)
              : !OthersLockBytes(file.handle_, kJournalLockByte, 1))
        break;
      if (std::chrono::steady_clock::now() > deadline)
        RaiseEngineError(10249, "TQvoFile.LockJournal",
                         "The journal of the database file is in use", &file);
      std::this_thread::sleep_for(pause);
      pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(2));
    }
    held_ = file.writable_descriptor_;
  }
  ~TJournalLock() {
    if (held_) UnlockBytes(file_.handle_, kJournalLockByte, 1);
  }
  TJournalLock(const TJournalLock&) = delete;
  TJournalLock& operator=(const TJournalLock&) = delete;

 private:
  TQvoFile& file_;
  bool held_ = false;
};

bool IsReadOnlyFile(const std::string& file_name) {
  struct stat info;
  if (stat(file_name.c_str(), &info) != 0)
    RaiseEngineError(8449, "IsReadOnlyFile", file_name + ": " + GetLastSystemErrorText());
  // No write permission bit at all is the read-only attribute, for every user alike.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  if (access(file_name.c_str(), W_OK) == 0) return false;
  if (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY) return true;
  RaiseEngineError(8449, "IsReadOnlyFile", file_name + ": " + GetLastSystemErrorText());
}

// ---- opening and closing ----

TQvoFile::TQvoFile()
    : page_cache_(std::make_unique<TCacheMgr>()),
      block_cache_(std::make_unique<TCacheBlockMgr>()),
      blowfish_(std::make_unique<TBlowfishCipher>()) {}

TQvoFile::~TQvoFile() { Close(); }

int TQvoFile::OpenHandle(const std::string& file_name, int open_flags) {
  // A connection that only reads still opens for writing where it may: the exclusive byte
  // locks that connections coordinate with need a writable descriptor. It never writes
  // through it (InternalWrite refuses without write access).
  int fd = open(file_name.c_str(), O_RDWR | O_CLOEXEC | open_flags, 0666);
  if (fd < 0 && !write_access_ && (errno == EACCES || errno == EROFS))
    fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC | open_flags, 0666);
  if (fd < 0) return -1;
  // Reads leave the access time alone where this user may ask so (the file's owner): that
  // spares every read the kernel's look at the clock. Elsewhere the setting just fails.
  const int status_flags = fcntl(fd, F_GETFL);
  if (status_flags >= 0) fcntl(fd, F_SETFL, status_flags | O_NOATIME);
  const bool read_write = status_flags >= 0 && (status_flags & O_ACCMODE) == O_RDWR;
  // Another connection's share mode: an exclusive holder keeps everyone out, and an
  // exclusive opener needs the file to itself. A read-only descriptor can only share.
  const bool alone = exclusive_ && read_write;
  if (!TryLockBytes(fd, kShareModeLockByte, 1,
                    alone ? TByteLockKind::Exclusive : TByteLockKind::Shared)) {
    close(fd);
    errno = EBUSY;
    return -1;
  }
  handle_ = fd;
  file_name_ = file_name;
  journal_.SetDatabaseFile(file_name);
  writable_descriptor_ = read_write;
  journal_possible_ = true;
  journal_left_ = false;
  page_cache_->SetReadIO([this](uint8_t* buffer, uint32_t table, uint8_t flags, uint32_t address,
                                uint32_t) { InternalReadPage(buffer, table, flags, address); });
  page_cache_->SetKeptReadIO(
      [this](uint8_t* enciphered, bool compare, uint32_t, uint8_t, uint32_t address) {
        return InternalReadKeptPage(enciphered, compare, address);
      },
      [this](const uint8_t* enciphered, uint8_t* buffer, uint32_t offset, uint32_t count,
             uint32_t table, uint8_t flags, bool first) {
        DecipherPagePart(enciphered, buffer, offset, count, table, flags, first);
      },
      kPageStrong);
  page_cache_->SetWriteIO([this](const uint8_t* buffer, uint32_t table, uint8_t flags,
                                 uint32_t address,
                                 uint32_t) { InternalWritePage(buffer, table, flags, address); });
  page_cache_->SetPagesWriteIO(
      [this](const uint8_t* const* buffers, uint32_t count, uint32_t address) {
        InternalWritePages(buffers, count, address);
      },
      kPageWeak | kPageStrong);
  page_cache_->SetRunReadIO([this](uint8_t* buffer, uint32_t count, uint8_t flags,
                                   uint32_t address) {
    // An enciphered page is deciphered from its start.
    if ((flags & (kPageWeak | kPageStrong)) != 0) return false;
    InternalRead(buffer, count, address);
    return true;
  });
  page_cache_->SetPiecesReadIO(
      [this](TPieceRead* pieces, size_t count) { InternalReadPieces(pieces, count); },
      kPageWeak | kPageStrong);
  page_cache_->SetPagesAheadIO(
      [this](const uint32_t* addresses, size_t count) { ReadPagesAhead(addresses, count); });
  page_cache_->SetMappedTest(
      [this](uint32_t address, uint32_t count) { return mapped_.Serves(address, count); });
  page_cache_->SetPagesReadIO(
      [this](uint8_t* const* buffers, uint32_t count, uint8_t, uint32_t address) {
        return ReadPagesAt(handle_, buffers, count, page_size_, address);
      },
      kPageWeak | kPageStrong);
  // Reads come from a mapping of the file where it can be mapped, else from pread.
  mapped_.Attach(fd, 0);
  // The cache starts with its least number of pages and adds pages as they are read, up to
  // its share of the machine's memory.
  page_cache_->Open(kLeastCachePages, page_size_);
  page_cache_->SetCapacity(PageCacheSize(MachineMemory(), page_size_));
  block_cache_->SetReadIO([this](uint8_t* buffer, uint32_t count, uint32_t address) {
    InternalRead(buffer, count, address);
  });
  block_cache_->SetWriteIO([this](const uint8_t* buffer, uint32_t count, uint32_t address) {
    InternalWrite(buffer, count, address);
  });
  scratch_page_.assign(page_size_, 0);
  return fd;
}

uint32_t PageCacheSize(uint64_t memory_bytes, uint32_t page_size) {
  constexpr uint64_t kUnknownMemoryShare = uint64_t{256} << 20;
  constexpr uint64_t kLargestFile = uint64_t{1} << 31;
  const uint64_t share = memory_bytes == 0 ? kUnknownMemoryShare : memory_bytes / 8;
  // A strongly enciphered page keeps its enciphered bytes beside it: two pages of memory.
  return static_cast<uint32_t>(std::max<uint64_t>(
      kLeastCachePages, std::min(share / 2, kLargestFile) / page_size));
}

uint64_t MachineMemory() {
  static const uint64_t memory = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : uint64_t{0};
  }();
  return memory;
}

int TQvoFile::OpenQvoFile(const std::string& file_name) {
  if (page_size_ == 0)
    RaiseEngineError(8581, "TQvoFile.OpenQvoFile", "Database page size not set on opening", this);
  if (weak_key_.empty())
    RaiseEngineError(8581, "TQvoFile.OpenQvoFile", "Crypt key not set before opening", this);
  if (IsOpen()) Close();
  if (OpenHandle(file_name, 0) < 0) {
    handle_ = -1;
    RaiseEngineError(8449, "TQvoFile.OpenQvoFile",
                     "Unable to open file. Error type of: " + GetLastSystemErrorText(), this);
  }
  return handle_;
}

bool TQvoFile::SetShareMode(bool exclusive) {
  if (!IsOpen()) return false;
  // A held lock changes its kind in place; a refused change leaves the old one held.
  if (!TryLockBytes(handle_, kShareModeLockByte, 1,
                    exclusive ? TByteLockKind::Exclusive : TByteLockKind::Shared))
    return false;
  exclusive_ = exclusive;
  if (!exclusive) journal_possible_ = true;
  return true;
}

int TQvoFile::CreateFile(const std::string& file_name) {
  if (IsOpen()) Close();
  write_access_ = true;
  if (OpenHandle(file_name, O_CREAT | O_TRUNC) < 0) {
    handle_ = -1;
    return handle_;
  }
  // A journal of the file this one replaces would be played back into the new one.
  if (!journal_.Discard()) {
    Close();
    handle_ = -1;
  }
  return handle_;
}

void TQvoFile::Close() {
  seen_mark_valid_ = false;
  page_cache_->Close();
  block_cache_->Clear();
  in_transaction_ = false;
  appended_end_ = 0;
  // A journal file that holds no journal goes with the program that closes the file, unless
  // another one is committing right now (and will leave it for the next).
  if (handle_ > 0 && writable_descriptor_ && TryLockBytes(handle_, kJournalLockByte, 1)) {
    if (!journal_.Present()) journal_.Discard();
    UnlockBytes(handle_, kJournalLockByte, 1);
  }
  mapped_.Detach();
  if (handle_ > 0) close(handle_);
  handle_ = 0;
  scratch_page_.clear();
  old_page_.clear();
  weak_key_.clear();
  strong_key_.clear();
}

int64_t TQvoFile::DiskSize() const {
  const int64_t size = handle_ > 0 ? FileSizeOf(handle_) : -1;
  if (size < 0) return 0;
  mapped_.SetKnownSize(size);
  return size;
}

// ---- keys ----

void TQvoFile::SetXORKeyBuf(const void* key, uint32_t length) {
  if (IsOpen())
    RaiseEngineError(8581, "TQvoFile.SetXORKeyBuf", "Cannot set Crypt key on an opened file", this);
  const auto* bytes = static_cast<const uint8_t*>(key);
  weak_key_.assign(bytes, bytes + length);
}

void TQvoFile::SetBlowKeyBuf(const void* key, uint32_t length) {
  if (length == 0)
    RaiseEngineError(8581, "TQvoFile.SetBlowKeyBuf",
                     "Crypt key error (blowfish): Message was - The key is empty", this);
  const auto* bytes = static_cast<const uint8_t*>(key);
  // The cipher takes at most 56 key bytes; a longer master key keys it with its first 56
  // rather than leaving an older key in force.
  constexpr uint32_t kMaxKeyBytes = 56;
  const uint32_t used = std::min(length, kMaxKeyBytes);
  // The pages the cache holds were read under the key in force: what is left of them to
  // decipher is deciphered with it before another takes its place.
  const bool same = blowfish_->keyed &&
                    std::min<size_t>(strong_key_.size(), kMaxKeyBytes) == used &&
                    std::memcmp(strong_key_.data(), bytes, used) == 0;
  if (blowfish_->keyed && !same) page_cache_->DecipherHeld();
  strong_key_.assign(bytes, bytes + length);
  if (same) return;
  TBlowfishState fresh{};
  BlowfishInit(fresh, strong_key_.data(), static_cast<int>(used * 8));
  blowfish_->state = fresh;
  blowfish_->keyed = true;
}

void TQvoFile::CryptPage(bool encipher, const uint8_t* source, uint32_t length,
                         uint32_t table_number, uint8_t flags, uint8_t* destination) {
  if ((flags & kPageWeak) != 0) {
    Assert(!weak_key_.empty(), "Crypt key not set", kQvoFileUnit);
    XorScramble(source, destination, weak_key_.data(), table_number,
                static_cast<int>(weak_key_.size()), length);
    return;
  }
  if (!blowfish_->keyed)
    RaiseEngineError(8581, "TQvoFile.CryptPage", "Strong crypt key not set", this);
  if (encipher) {
    BlowfishCfbEncrypt(blowfish_->state, source, destination, length);
  } else {
    BlowfishCfbDecrypt(blowfish_->state, source, destination, length);
    ++pages_deciphered_;
    bytes_deciphered_ += length;
  }
  BlowfishResetIV(blowfish_->state);
}

// ---- raw I/O ----

void TQvoFile::InternalRead(void* buffer, uint32_t count, uint32_t address,
                            TMappedFile::TReadKind kind) {
  if (mapped_.ReadAt(buffer, count, address, kind) != count)
    RaiseReadFailure("TQvoFile.InternalRead", this);
}

void TQvoFile::InternalReadPieces(TPieceRead* pieces, size_t count) {
  scratch_pieces_.clear();
  for (size_t i = 0; i < count; ++i) {
    TPieceRead& piece = pieces[i];
    if (!mapped_.ReadMapped(piece.buffer, piece.count, piece.address))
      scratch_pieces_.push_back({piece.buffer, piece.count, piece.address, 0});
  }
  ReadScatteredAt(handle_, scratch_pieces_.data(), scratch_pieces_.size());
  for (const TScatteredPiece& piece : scratch_pieces_)
    if (piece.done != piece.count) RaiseReadFailure("TQvoFile.InternalReadPieces", this);
}

void TQvoFile::AheadRuns(const uint32_t* addresses, size_t count, uint32_t window,
                         std::vector<std::pair<int64_t, int64_t>>& runs) {
  runs.clear();
  for (size_t i = 0; i < count; ++i) {
    const int64_t start = int64_t{addresses[i]} & ~int64_t{window - 1};
    if (!runs.empty() && start <= runs.back().first + runs.back().second) {
      runs.back().second = std::max(runs.back().second, start + window - runs.back().first);
      continue;
    }
    runs.emplace_back(start, int64_t{window});
  }
}

bool TQvoFile::ReadsGoToTheDisk() {
  const int64_t read = disk_bytes_read_();
  const bool moved = read < 0 || disk_bytes_at_last_ask_ != read;
  disk_bytes_at_last_ask_ = read;
  return moved;
}

void TQvoFile::AskRunsAhead() {
  for (const auto& [offset, length] : ahead_runs_)
    mapped_.WillRead(offset, static_cast<size_t>(length));
  runs_asked_ahead_ += ahead_runs_.size();
}

void TQvoFile::ReadPagesAhead(const uint32_t* addresses, size_t count) {
  if (!ReadsGoToTheDisk()) return;
  AheadRuns(addresses, count, kAheadWindowBytes, ahead_runs_);
  AskRunsAhead();
}

size_t TQvoFile::AskDataAhead(const TPieceRead* pieces, size_t count, uint8_t flags,
                              uint32_t table_number) {
  if (journal_left_ || !UsesPageCache(flags) || count == 0) return 0;
  page_cache_->PagesNotHeld(pieces, count, table_number, 0, asked_pages_);
  if (asked_pages_.empty() || !ReadsGoToTheDisk()) return asked_pages_.size();
  std::sort(asked_pages_.begin(), asked_pages_.end());
  AheadRuns(asked_pages_.data(), asked_pages_.size(), page_size_, ahead_runs_);
  AskRunsAhead();
  return asked_pages_.size();
}

void TQvoFile::InternalWrite(const void* buffer, uint32_t count, uint32_t address) {
  if (!write_access_)
    RaiseEngineError(9218, "TQvoFile.InternalWrite", "Unable to complete file write operation",
                     this);
  if (!writer_.WriteAt(handle_, buffer, count, address))
    RaiseWriteFailure("TQvoFile.InternalWrite", this);
  mapped_.NoteWrittenEnd(int64_t{address} + count);
}

void TQvoFile::InternalReadPage(uint8_t* buffer, uint32_t table_number, uint8_t flags,
                                uint32_t address) {
  const bool enciphered = (flags & (kPageWeak | kPageStrong)) != 0;
  uint8_t* target = enciphered ? scratch_page_.data() : buffer;
  if (mapped_.ReadAt(target, page_size_, address) != page_size_)
    RaiseReadFailure("TQvoFile.InternalReadPage", this);
  if (enciphered) CryptPage(false, target, page_size_, table_number, flags, buffer);
}

bool TQvoFile::InternalReadKeptPage(uint8_t* enciphered, bool compare, uint32_t address) {
  // Nothing to compare with: straight into the page's own buffer.
  uint8_t* into = compare ? scratch_page_.data() : enciphered;
  if (mapped_.ReadAt(into, page_size_, address) != page_size_)
    RaiseReadFailure("TQvoFile.InternalReadKeptPage", this);
  if (!compare) return false;
  if (std::memcmp(enciphered, scratch_page_.data(), page_size_) == 0) return true;
  std::memcpy(enciphered, scratch_page_.data(), page_size_);
  return false;
}

void TQvoFile::DecipherPagePart(const uint8_t* enciphered, uint8_t* buffer, uint32_t offset,
                                uint32_t count, uint32_t table_number, uint8_t flags,
                                bool first) {
  if ((flags & kPageWeak) != 0) {
    // The weak bit wins: the scrambler, which costs little, over the whole page.
    CryptPage(false, enciphered, page_size_, table_number, flags, scratch_page_.data());
    std::memcpy(buffer + offset, scratch_page_.data() + offset, count);
    return;
  }
  if (!blowfish_->keyed)
    RaiseEngineError(8581, "TQvoFile.DecipherPagePart", "Strong crypt key not set", this);
  BlowfishCfbDecryptRange(blowfish_->state, enciphered, buffer, offset, count);
  if (first) ++pages_deciphered_;
  bytes_deciphered_ += count;
}

void TQvoFile::InternalWritePage(const uint8_t* buffer, uint32_t table_number, uint8_t flags,
                                 uint32_t address) {
  const uint8_t* source = buffer;
  const uint8_t* ahead = (flags & kPageWeak) == 0 && (flags & kPageStrong) != 0
                             ? EncipheredAhead(address)
                             : nullptr;
  if (ahead != nullptr) {
    source = ahead;
  } else if ((flags & (kPageWeak | kPageStrong)) != 0) {
    CryptPage(true, buffer, page_size_, table_number, flags, scratch_page_.data());
    source = scratch_page_.data();
  }
  InternalWritePages(&source, 1, address);
}

void TQvoFile::InternalWritePages(const uint8_t* const* buffers, uint32_t count, uint32_t address) {
  if (!write_access_)
    RaiseEngineError(9218, "TQvoFile.InternalWritePage", "Unable to complete file write operation",
                     this);
  iovec parts[TCacheMgr::kCommitRunPages];
  for (uint32_t done = 0; done < count;) {
    const uint32_t batch = std::min(count - done, TCacheMgr::kCommitRunPages);
    for (uint32_t i = 0; i < batch; ++i)
      parts[i] = {const_cast<uint8_t*>(buffers[done + i]), page_size_};  // only read
    const int64_t offset = int64_t{address} + int64_t{done} * page_size_;
    if (!writer_.WritePartsAt(handle_, parts, batch, offset))
      RaiseWriteFailure("TQvoFile.InternalWritePage", this);
    done += batch;
    mapped_.NoteWrittenEnd(offset + int64_t{batch} * page_size_);
  }
}

// ---- runs and pages ----

void TQvoFile::LogTableNumber(uint32_t table_number) {
  if (table_number > 2048) DBLogger().AddLog("QvoFile", "Invalid table id");
}

void TQvoFile::ReadBytes(void* buffer, uint32_t address, uint32_t count,
                         TMappedFile::TReadKind kind) {
  if (journal_left_) RecoverHotJournal();
  if (in_transaction_)
    block_cache_->ReadBlock(buffer, 0, count, 0, address, 0);
  else
    InternalRead(buffer, count, address, kind);
}

void TQvoFile::WriteBytes(const void* buffer, uint32_t address, uint32_t count) {
  if (in_transaction_)
    block_cache_->WriteBlock(buffer, 0, count, 0, address);
  else
    InternalWrite(buffer, count, address);
}

void TQvoFile::ReadData(void* buffer, uint32_t address, uint8_t flags, uint32_t table_number,
                        uint32_t count) {
  LogTableNumber(table_number);
  if (journal_left_) RecoverHotJournal();
  if (UsesPageCache(flags))
    page_cache_->ReadCache(buffer, table_number, count, 0, address, flags);
  else
    ReadBytes(buffer, address, count);
}

void TQvoFile::ReadDataPieces(TPieceRead* pieces, size_t count, uint8_t flags,
                              uint32_t table_number) {
  LogTableNumber(table_number);
  if (journal_left_) RecoverHotJournal();
  if (UsesPageCache(flags)) {
    page_cache_->ReadCachePieces(pieces, count, table_number, 0, flags);
    return;
  }
  for (size_t i = 0; i < count; ++i) ReadBytes(pieces[i].buffer, pieces[i].address, pieces[i].count);
}

void TQvoFile::WriteData(const void* buffer, uint32_t address, uint8_t flags, uint32_t table_number,
                         uint32_t count) {
  LogTableNumber(table_number);
  if (UsesPageCache(flags))
    page_cache_->WriteCache(buffer, table_number, count, 0, address, flags);
  else
    WriteBytes(buffer, address, count);
}

uint8_t* TQvoFile::SeekAndReadQvoFileByRef(uint32_t address, uint32_t count, uint8_t flags,
                                           uint32_t table_number) {
  LogTableNumber(table_number);
  if (journal_left_) RecoverHotJournal();
  Assert(UsesPageCache(flags), "SeekAndReadQvoFileByRef failed to access cache", kQvoFileUnit);
  return page_cache_->ReadCacheByRef(table_number, flags, count, 0, address);
}

void TQvoFile::SeekAndWriteQvoFileByRef(uint32_t address, uint32_t, uint8_t flags,
                                        uint32_t table_number) {
  LogTableNumber(table_number);
  Assert(UsesPageCache(flags), "SeekAndWriteQvoFileByRef accessed in error", kQvoFileUnit);
  page_cache_->WriteCacheByRef(table_number, page_size_, 0, address, flags);
}

void TQvoFile::WritePageRaw(uint32_t address, const void* page) {
  if (in_transaction_) {
    block_cache_->WriteBlock(page, 0, page_size_, 0, address);
    return;
  }
  InternalWrite(page, page_size_, address);
  page_cache_->InvalidatePage(address, 0);
}

int64_t TQvoFile::FileSize() const {
  // Once the running transaction has appended, nobody else moves the end of the file, and
  // its own appends wait in the caches: the end is where its appends stopped, without asking
  // the system at every page a run of appends adds.
  int64_t size = in_transaction_ && appended_end_ != 0 ? int64_t{appended_end_} : DiskSize();
  if (in_transaction_) size = std::max<int64_t>(size, appended_end_);
  return size > kMaxFileSize ? -1 : size;
}

uint32_t TQvoFile::TransactionEnd() const {
  if (!in_transaction_) return 0;
  if (appended_end_ != 0) return appended_end_;
  return static_cast<uint32_t>(std::clamp<int64_t>(DiskSize(), appended_end_, UINT32_MAX));
}

uint32_t TQvoFile::SeekAndAppendQvoFile(const void* buffer, uint32_t count, uint8_t flags,
                                        uint32_t table_number) {
  const int64_t address = FileSize();
  if (address < 0) RaiseEngineError(9600, "TQvoFile.SeekAndAppendQvoFile", "", this);
  WriteData(buffer, static_cast<uint32_t>(address), flags, table_number, count);
  if (in_transaction_) appended_end_ = static_cast<uint32_t>(address + count);
  return static_cast<uint32_t>(address);
}

bool TQvoFile::CopyQvoFile(const std::string& destination) {
  if (!IsOpen()) RaiseEngineError(8449, "TQvoFile.CopyQvoFile", "", this);
  // No commit of any program runs while the journal lock is held, so the copy holds whole
  // commits only; a commit that died half-way is played back before copying.
  TJournalLock lock(*this);
  if (journal_.Present()) {
    if (!writable_descriptor_)
      RaiseEngineError(8449, "TQvoFile.CopyQvoFile",
                       "The database file must be restored from its journal " +
                           journal_.FileName() + ", which needs write access to the file",
                       this);
    PlayBackJournal();
  }
  const int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0)
    RaiseEngineError(8449, "TQvoFile.CopyQvoFile", destination + ": " + GetLastSystemErrorText(),
                     this);
  // The kernel copies the file without bringing it through this process (and shares its
  // blocks where the file system can); where it cannot copy between these two files, the
  // rest goes through a buffer in large pieces.
  int64_t offset = 0;
  bool written = true;
  bool in_kernel = true;
  while (in_kernel) {
    loff_t from = offset;
    loff_t to = offset;
    const ssize_t n = copy_file_range(handle_, &from, out, &to, 64 << 20, 0);
    if (n > 0) {
      offset += n;
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      in_kernel = false;
    }
  }
  if (!in_kernel) {
    std::vector<uint8_t> piece(4 << 20);
    for (;;) {
      const size_t n = ReadFullyAt(handle_, piece.data(), piece.size(), offset);
      if (n > 0 && !WriteFullyAt(out, piece.data(), n, offset)) written = false;
      offset += static_cast<int64_t>(n);
      if (n < piece.size() || !written) break;
    }
  }
  struct stat info;
  const bool complete = fstat(out, &info) == 0 && info.st_size == DiskSize();
  close(out);
  if (!written || !complete)
    RaiseEngineError(8450, "TQvoFile.CopyQvoFile", "The file could not be copied correctly", this);
  return true;
}

// ---- transactions ----

void TQvoFile::StartTransaction() {
  if (in_transaction_) RaiseEngineError(10256, "TQvoFile.StartTransaction", "", this);
  page_cache_->StartTransaction();
  try {
    block_cache_->StartTransaction();
  } catch (...) {
    page_cache_->Rollback();
    throw;
  }
  appended_end_ = 0;
  in_transaction_ = true;
}

void TQvoFile::Commit() {
  if (!in_transaction_) RaiseEngineError(10257, "TQvoFile.Commit", "", this);
  try {
    WriteCommit();
  } catch (...) {
    ++reverts_;  // the transaction's changes are gone
    if (page_cache_->InTransaction()) page_cache_->Rollback();
    block_cache_->Clear();
    EndTransaction();
    throw;
  }
  EndTransaction();
}

void TQvoFile::WriteCommit() {
  const char* context = "TQvoFile.Commit";
  // The pages the commit overwrites or adds, in address order, each once. The lists keep
  // their room from one commit to the next.
  std::vector<uint32_t>& pages = commit_pages_;
  pages.clear();
  page_cache_->DirtyPages(pages);
  std::vector<std::pair<uint32_t, uint32_t>>& runs = commit_runs_;
  runs.clear();
  block_cache_->DirtyRuns(runs);
  for (const auto& [address, length] : runs)
    for (uint64_t page = address & ~uint64_t{page_size_ - 1}; page < uint64_t{address} + length;
         page += page_size_)
      pages.push_back(static_cast<uint32_t>(page));
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  if (pages.empty()) {
    page_cache_->Commit();
    block_cache_->Commit();
    return;
  }
  if (!write_access_)
    RaiseEngineError(9218, context, "Unable to complete file write operation", this);

  // Before the journal lock, which other programs' commits wait for.
  struct TAheadScope {
    TQvoFile& file;
    ~TAheadScope() {
      file.ahead_addresses_.clear();
      file.enciphered_ahead_.clear();
    }
  } ahead_scope{*this};
  EncipherAhead(pages);

  TJournalLock lock(*this);
  // Left by a program that died in a commit, which nobody has played back yet (none that
  // touched the file since this connection last looked: see RecoverHotJournal).
  uint64_t mark = 0;
  bool marked = false;
  if (!UnchangedSinceLastLook(mark, marked) && journal_.Present()) PlayBackJournal();
  seen_mark_valid_ = false;
  journal_.Begin(page_size_, DiskSize());
  std::vector<uint8_t>& old = old_page_;  // its room stays from one commit to the next
  old.resize(page_size_);
  for (uint32_t page : pages) {
    if (!journal_.Covers(page)) break;  // this one and the rest lie beyond the old end
    if (const uint8_t* kept = OldPageImage(page, old.data())) {
      journal_.AddPage(page, kept);
      continue;
    }
    errno = 0;
    const size_t n = mapped_.ReadAt(old.data(), page_size_, page);
    if (n < page_size_) {
      // A page that reaches past the old end is kept as far as it goes.
      if (errno != 0)
        RaiseEngineError(9217, context,
                         "Unable to complete file read operation: " + GetLastSystemErrorText(),
                         this);
      std::fill(old.begin() + static_cast<ptrdiff_t>(n), old.end(), 0);
    }
    journal_.AddPage(page, old.data());
  }
  journal_.Write(handle_);
  try {
    // Before any other byte of the file changes: the new mark.
    mark = NewCommitMark();
    uint8_t bytes[sizeof mark];
    std::memcpy(bytes, &mark, sizeof mark);
    if (commit_mark_offset_ != 0 &&
        !writer_.WriteAt(handle_, bytes, sizeof bytes, commit_mark_offset_))
      RaiseWriteFailure(context, this);
    page_cache_->Commit();
    block_cache_->Commit();
    if (journal_.Flush() && !writer_.Flush(handle_)) RaiseWriteFailure(context, this);
    if (!journal_.Invalidate())
      RaiseEngineError(9218, context,
                       "Unable to end the journal " + journal_.FileName() + ": " +
                           GetLastSystemErrorText(),
                       this);
    // This commit has ended: nobody's journal is left to play back.
    if (commit_mark_offset_ != 0) NoteLook(mark);
  } catch (...) {
    // The pages written so far are cached with the transaction's content.
    for (uint32_t page : pages) page_cache_->InvalidatePage(page, 0);
    const int cause = errno;
    if (!journal_.Restore(handle_) || !journal_.Invalidate()) journal_left_ = true;
    DiskSize();  // putting the old pages back may have cut the file back
    errno = cause;
    throw;
  }
}

void TQvoFile::EncipherAhead(const std::vector<uint32_t>& addresses) {
  ahead_addresses_.clear();
  enciphered_ahead_.clear();
  if (!blowfish_->keyed) return;
  std::vector<const uint8_t*> contents;
  for (uint32_t address : addresses) {
    uint32_t table_number = 0;
    uint8_t flags = 0;
    const uint8_t* content = page_cache_->DirtyContent(address, 0, table_number, flags);
    if (content == nullptr || (flags & kPageWeak) != 0 || (flags & kPageStrong) == 0) continue;
    ahead_addresses_.push_back(address);
    contents.push_back(content);
  }
  if (contents.empty()) return;
  enciphered_ahead_.resize(contents.size() * page_size_);
  std::vector<uint8_t*> outs;
  for (size_t i = 0; i < contents.size(); ++i)
    outs.push_back(enciphered_ahead_.data() + i * page_size_);
  // Pages are enciphered each on its own: a commit of many (deleting a user's items writes
  // thousands) shares them out to a few helper threads, each part long enough that starting
  // a thread costs little beside it. The cipher state is only read.
  auto encipher = [&](size_t from, size_t to) {
    BlowfishCfbEncryptStreams(blowfish_->state, contents.data() + from, outs.data() + from,
                              to - from, page_size_);
  };
  constexpr size_t kPagesPerPart = 256;
  constexpr size_t kMostParts = 4;
  const size_t parts = std::clamp<size_t>(
      std::min<size_t>(contents.size() / kPagesPerPart, std::thread::hardware_concurrency()), 1,
      kMostParts);
  auto bound = [&](size_t part) { return contents.size() * part / parts; };
  std::vector<std::thread> helpers;
  helpers.reserve(parts);  // no growth, so no throw, while a helper runs unjoined
  size_t part = 1;
  for (; part < parts; ++part) {
    try {
      helpers.emplace_back(encipher, bound(part), bound(part + 1));
    } catch (const std::system_error&) {
      break;  // no thread to be had: this thread does the rest
    }
  }
  encipher(0, bound(1));
  if (part < parts) encipher(bound(part), contents.size());
  for (std::thread& helper : helpers) helper.join();
}

const uint8_t* TQvoFile::EncipheredAhead(uint32_t address) const {
  const auto at = std::lower_bound(ahead_addresses_.begin(), ahead_addresses_.end(), address);
  if (at == ahead_addresses_.end() || *at != address) return nullptr;
  return enciphered_ahead_.data() + static_cast<size_t>(at - ahead_addresses_.begin()) * page_size_;
}

const uint8_t* TQvoFile::OldPageImage(uint32_t address, uint8_t* scratch) {
  uint32_t table_number = 0;
  uint8_t flags = 0;
  const uint8_t* content = page_cache_->OldContent(address, 0, table_number, flags);
  if (content == nullptr) return nullptr;
  if ((flags & kPageWeak) != 0) {
    // The scrambler is cheap: the stored form is made again from the kept content.
    CryptPage(true, content, page_size_, table_number, flags, scratch);
    return scratch;
  }
  // The strong cipher costs more than reading the page back.
  return (flags & kPageStrong) != 0 ? nullptr : content;
}

uint64_t TQvoFile::NewCommitMark() {
  ++commit_marks_;
  uint64_t mark = (static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   static_cast<uint64_t>(CurrentProcessId()) << 40 ^ commit_marks_ ^
                   reinterpret_cast<uintptr_t>(this)) *
                  0x9E3779B97F4A7C15ull;
  mark ^= mark >> 29;
  return mark;
}

bool TQvoFile::PlayBackJournal() {
  const TJournalPlayback playback = journal_.PlayBack(handle_, page_size_);
  DiskSize();  // the playback may have cut the file back
  journal_left_ = false;
  if (!playback.Found) return false;
  ++reverts_;
  page_cache_->InvalidateClean();
  return true;
}

bool TQvoFile::ReadCommitMark(uint64_t& mark) {
  uint8_t bytes[sizeof mark];
  if (commit_mark_offset_ == 0 ||
      mapped_.ReadAt(bytes, sizeof bytes, commit_mark_offset_, TMappedFile::TReadKind::Header) !=
      sizeof bytes)
    return false;
  std::memcpy(&mark, bytes, sizeof mark);
  return true;
}

bool TQvoFile::UnchangedSinceLastLook(uint64_t& mark, bool& marked) {
  marked = !journal_left_ && ReadCommitMark(mark);
  return marked && seen_mark_valid_ && mark == seen_mark_;
}

void TQvoFile::NoteLook(uint64_t mark) {
  seen_mark_ = mark;
  seen_mark_valid_ = true;
}

bool TQvoFile::RecoverHotJournal() {
  if (!IsOpen() || !(journal_possible_ || journal_left_)) return false;
  // Nobody else can leave a journal while this connection holds the file alone.
  if (exclusive_) journal_possible_ = false;
  // A commit that died left the file as it was unless it wrote a new mark first: with the
  // mark this connection saw at its last look, there is nothing to play back. The mark is
  // read before looking, so that a commit beginning meanwhile is looked for again next time.
  uint64_t mark = 0;
  bool marked = false;
  if (UnchangedSinceLastLook(mark, marked)) return false;
  if (!journal_.Present()) {
    journal_left_ = false;
    if (marked) NoteLook(mark);
    return false;
  }
  journal_possible_ = true;
  TJournalLock lock(*this);
  if (!journal_.Present()) {  // the commit that wrote it has ended
    journal_left_ = false;
    if (marked) NoteLook(mark);
    return false;
  }
  if (!writable_descriptor_)
    RaiseEngineError(8449, "TQvoFile.RecoverHotJournal",
                     "The database file must be restored from its journal " +
                         journal_.FileName() + ", which needs write access to the file",
                     this);
  const bool played = PlayBackJournal();
  if (marked) NoteLook(mark);
  if (exclusive_) journal_possible_ = false;
  return played;
}

void TQvoFile::Rollback() {
  if (!in_transaction_) RaiseEngineError(10257, "TQvoFile.Rollback", "", this);
  ++reverts_;
  EndTransaction();
  try {
    page_cache_->Rollback();
  } catch (...) {
    block_cache_->Clear();
    throw;
  }
  block_cache_->Rollback();
}
