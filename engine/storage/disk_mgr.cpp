// The disk manager: one database file as seen by the block interfaces and the database
// component. It lays out a new file, opens it with its lock file and lock managers, hands
// out and frees pages in step with the allocation map and the global header, checks and
// writes the security header, and decides which byte-range lock each table, record, header
// and transaction request takes. It sits on the page file, the caches and the lock managers,
// and below the block interfaces.
#include "engine/storage/disk_mgr.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <utility>

#include "engine/storage/binary_le.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/crc32.h"
#include "engine/storage/sha1.h"
#include "platform/core/byte_range_lock.h"
#include "platform/core/exception.h"

namespace {

const char kDiskMgrUnit[] = "diskmgr";
constexpr uint64_t kInUseLockOffset = 0x0FF10000;
constexpr uint64_t kInUseLockLength = 1000;
constexpr uint32_t kFirstMapPageNumber = 5;
// Page 5, the first map page, follows directly on these head pages, so this count and
// kFirstMapPageNumber must change together.
constexpr uint32_t kFileHeadPages = 5;  // pages 0 to 4

bool FileExists(const std::string& name) {
  struct stat info;
  return stat(name.c_str(), &info) == 0;
}

}  // namespace

// Picks how many bytes to request so that whole blocks fill whole pages with little waste. One
// page is taken at once when the rest is at most a quarter page; otherwise sizes below ten times
// the base are tried. With blocks of 3000 and pages of 4096, one page leaves 1096 (more than
// 1024), and the least rest is 288 at 12288, so three pages hold four blocks. On equal waste the
// smaller size stays. A zero argument gives 0.
uint32_t GetBestPageRequestSize(uint32_t block_size, uint32_t page_size) {
  if (block_size == 0 || page_size == 0) return 0;
  const uint64_t b = block_size, p = page_size;
  const uint64_t base = p * ((b + p - 1) / p);
  if (p >= b && base % b <= p / 4) return static_cast<uint32_t>(base);
  uint64_t best = base;
  for (uint64_t size = base + p; size < 10 * base; size += p)
    if (size % b < best % b) best = size;
  return static_cast<uint32_t>(best);
}

// The error_code form raises nothing: an existing destination without overwrite, like other copy
// failures, comes back as false.
bool CopyFileTo(const std::string& source, const std::string& destination, bool overwrite) {
  std::error_code error;
  const auto options = overwrite ? std::filesystem::copy_options::overwrite_existing
                                 : std::filesystem::copy_options::none;
  return std::filesystem::copy_file(source, destination, options, error) && !error;
}

// The test for ".qvo" ignores letter case and looks at the whole path. "data/Book.QVO" gives
// "data/Book.lck", while "data/book.dat" first becomes "book_dat" and then "data/book_dat.lck".
// Programs sharing a database must arrive at the same name, or their locks would not meet.
std::string LockFileNameFor(const std::string& file_name) {
  std::filesystem::path path(file_name);
  std::string lower = file_name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find(".qvo") != std::string::npos) return path.replace_extension(".lck").string();
  // The first dot of the file's own name becomes "_", so the lock file stays in the
  // database's folder even when a folder name holds a dot.
  std::string name = path.filename().string();
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name[dot] = '_';
  return (path.parent_path() / std::filesystem::path(name)).replace_extension(".lck").string();
}

// Remembers which header lock was held before, so that nested scopes leave the unlocking to the
// outermost holder. A caller that held a read lock finds it widened to a write lock afterwards and
// gives it back itself.
TDiskMgr::THeaderWriteScope::THeaderWriteScope(TDiskMgr& disk)
    : disk_(disk),
      was_locked_(disk.header_locked_),
      was_write_locked_(disk.header_write_locked_),
      exceptions_(std::uncaught_exceptions()) {
  if (!was_write_locked_) disk_.LockHeaderForWrite();
}

TDiskMgr::THeaderWriteScope::~THeaderWriteScope() noexcept(false) {
  if (was_locked_ || was_write_locked_) return;
  // An equal count means the scope ends normally and a failed unlock may be raised. During
  // unwinding a second exception would end the program, so there it is swallowed.
  if (std::uncaught_exceptions() == exceptions_) {
    disk_.UnlockHeader();  // may raise: the change itself went well
    return;
  }
  try {
    disk_.UnlockHeader();
  } catch (...) {
  }
}

TDiskMgr::TChangeScope::TChangeScope(TDiskMgr& disk)
    // Inside an explicit transaction the end of the scope has nothing to decide: the count
    // of exceptions in flight (a call into the runtime on every page write) is not needed.
    : disk_(disk), exceptions_(disk.explicit_transaction_ ? -1 : std::uncaught_exceptions()) {
  // Before Open has finished, journaling_ is false and writes go out without an implicit
  // transaction. A nested scope finds the transaction running and starts none.
  if (disk.journaling_ && !disk.file_->InTransaction()) {
    disk.EndTransactionBookkeeping();
    disk.file_->StartTransaction();
  }
}

TDiskMgr::TChangeScope::~TChangeScope() noexcept(false) {
  // Under a write lock the change goes on until the last one is given back.
  if (!disk_.ImplicitTransaction() || !disk_.NoWriteLockHeld()) return;
  // A scope opened inside an explicit transaction stored -1. Should it reach this point, it counts
  // as successful if no exception at all is in flight.
  const int exceptions = std::uncaught_exceptions();
  if (exceptions_ < 0 ? exceptions == 0 : exceptions == exceptions_) {
    disk_.EndImplicitTransaction();  // may raise: the write itself went well
    return;
  }
  // The write failed: nothing of it stays.
  disk_.EndTransactionBookkeeping();
  try {
    disk_.file_->Rollback();
  } catch (...) {
  }
  // This must follow the rollback: the header may be read again here, and it has to come from the
  // restored file.
  disk_.ForgetChanges();
}

TDiskMgr::TDiskMgr(RandomSource& random)
    : file_(std::make_unique<TQvoFile>()), now_([] { return Now(); }), random_(random) {}

// Close raises the first failure it met, which must not leave a destructor. A caller that has to
// know whether the last commit worked calls Close itself.
TDiskMgr::~TDiskMgr() {
  try {
    Close();
  } catch (...) {
  }
}

// The map manager works on this very header object through a plain pointer, so the two are created
// together and replaced together.
void TDiskMgr::CreateHeaderObjects() {
  global_hdr_ = std::make_unique<TGlobalHdr>();
  global_hdr_->SetSize(128);
  global_hdr_->SetOffset(1024);
  global_hdr_->Initialize();
  map_page_mgr_ = std::make_unique<TMapPageMgr>(page_size_);
  map_page_mgr_->SetDiskMgr(this);
  map_page_mgr_->SetGlobalHdr(global_hdr_.get());
}

// ---- creating, opening and closing ----

void TDiskMgr::CreateNewFile(bool overwrite) {
  // Builds an empty database under file_name_ and closes it again, so Open must follow before the
  // file can be used. An open database is closed first.
  const char* context = "TDiskMgr.CreateNewFile";
  Close();
  // The page file works in pages of its own size; any other size would misplace every page.
  if (page_size_ < 128 || page_size_ != file_->PageSize())
    RaiseEngineError(8581, context, "Invalid database page size", this);
  if (!overwrite && FileExists(file_name_)) RaiseEngineError(11043, context, "", this);
  if (file_->CreateFile(file_name_) < 0) RaiseEngineError(8582, context, "", this);
  try {
    CreateHeaderObjects();
    const std::vector<uint8_t> zero(page_size_, 0);
    // Six pages are written: the head, pages 0 to 4, and the first map page. With 4096-byte pages
    // the map page starts at 20480 and the new file is 24576 bytes long.
    for (uint32_t page = 0; page <= kFirstMapPageNumber; ++page)
      file_->WriteBytes(zero.data(), page * page_size_, page_size_);
    const uint32_t first_map = kFirstMapPageNumber * page_size_;
    global_hdr_->SetFirstMapPage(first_map);
    global_hdr_->SetMapPageCount(1);
    global_hdr_->SetFirstFreeMapPage(first_map);
    file_->WriteBytes(global_hdr_->Buffer(), global_hdr_->Offset(), global_hdr_->Size());
    // The head pages and the map page itself get entries in the map, so they are not marked free
    // and handed out as data pages.
    map_page_mgr_->SetMapEntriesForRun(kUsageHeader, 0, kFileHeadPages);
    map_page_mgr_->SetMapEntriesForRun(kUsageMapPage, first_map, 1);
  } catch (...) {
    file_->Close();
    global_hdr_.reset();
    map_page_mgr_.reset();
    throw;
  }
  file_->Close();
  global_hdr_.reset();
  map_page_mgr_.reset();
}

void TDiskMgr::Open() {
  // The order matters: keys and access mode are set before the file is opened, the lock managers
  // exist before the first lock is asked for, and a leftover journal is played back before the
  // header is read.
  const char* context = "TDiskMgr.Open";
  Close();
  if (page_size_ == 0) RaiseEngineError(8581, context, "PageSize is 0", this);
  if (page_size_ != file_->PageSize())
    RaiseEngineError(8581, context, "Invalid database page size", this);
  if (!FileExists(file_name_)) RaiseEngineError(11010, context, file_name_, this);
  // For a read-only file no lock file is opened and no lock managers are made. Lock and unlock
  // methods test shared_ before they touch the table or record manager.
  shared_ = !IsReadOnlyFile(file_name_);
  file_->SetXORKeyBuf(keys_.WeakKey.data(), static_cast<uint32_t>(keys_.WeakKey.size()));
  exclusive_ = (open_mode_ & 0x70) == kOpenExclusive;
  read_only_ = (open_mode_ & 7) == 0;
  file_->SetWriteAccess((open_mode_ & 3) != 0);
  file_->SetExclusive(exclusive_);
  // An empty key is replaced by the default key and passed to the page file. A key set earlier has
  // already been passed on by SetMasterKey.
  if (master_key_.empty()) SetMasterKey(master_key_);
  file_->SetCommitMarkOffset(kCommitMarkOffset);
  file_->OpenQvoFile(file_name_);
  if (shared_) {
    user_monitor_ = std::make_unique<TDBUserMonitor>(file_->Handle(), LockFileNameFor(file_name_));
    user_monitor_->Open(GetLoginUserName(), GetLocalComputerName());
    const int lock_file = user_monitor_->Handle();
    // All three managers lock ranges of the same lock file, the one the user monitor opened, and
    // so each gets a base of its own.
    auto make_lock_mgr = [&](uint32_t region_size, uint64_t base, int retries, uint32_t interval,
                             const char* read_text, const char* write_text) {
      auto manager = std::make_unique<TWinLockMgr>(lock_file, region_size, base, random_);
      manager->SetRetryMaximum(retries);
      manager->SetRetryInterval(interval);
      manager->SetReadLockMessage(read_text);
      manager->SetWriteLockMessage(write_text);
      manager->SetQueueCount(user_monitor_->QueueCount());
      return manager;
    };
    table_lock_mgr_ = make_lock_mgr(0x2000, 0x800000, lock_retry_maximum_, lock_retry_interval_,
                                    "A read lock could not be obtained on the table",
                                    "A write lock could not be obtained on the table");
    record_lock_mgr_ = make_lock_mgr(1, 0x2000000, lock_retry_maximum_, lock_retry_interval_,
                                     "A lock could not be obtained on the record",
                                     "A lock could not be obtained on the record");
    // The transaction lock has its own retry limit. Its interval is 80 plus a random part, so
    // programs waiting for the same lock need not retry in step.
    transaction_lock_mgr_ = make_lock_mgr(1, 0x1FFE000, 20, 80 + random_.Below(40),
                                          "A transaction lock could not be obtained",
                                          "A transaction lock could not be obtained");
    lock_group_ = TLockGroup();
    for (TWinLockMgr* manager :
         {table_lock_mgr_.get(), record_lock_mgr_.get(), transaction_lock_mgr_.get()}) {
      lock_group_.Add(manager);
      manager->SetGroup(&lock_group_);
    }
  }
  file_->SetCacheEnabled(true);
  CreateHeaderObjects();
  try {
    // Without locking (a read-only file) no lock below plays a journal back.
    file_->RecoverHotJournal();
    // No header lock is held yet, so this call also loads the header into the new global_hdr_.
    LockHeaderForRead();  // reads the header
  } catch (...) {
    // A second failure while unlocking is dropped in favour of the first. The file stays open
    // until the next Close, which both Open and the destructor call.
    try {
      UnlockHeader();
    } catch (...) {
    }
    throw;
  }
  UnlockHeader();
  // The result is kept because Close may unlock the range just when it was obtained here. Not
  // getting it does not make Open fail.
  in_use_lock_ = TryLockBytes(file_->Handle(), kInUseLockOffset, kInUseLockLength);
  // From here on TChangeScope wraps writes in implicit transactions.
  journaling_ = true;
}

// exclusive_ changes after the share mode has really changed, so a refused request leaves the old
// state in force.
bool TDiskMgr::SetExclusiveUse(bool exclusive) {
  if (!file_->SetShareMode(exclusive)) return false;
  exclusive_ = exclusive;
  return true;
}

void TDiskMgr::Close() {
  // The byte range is unlocked through the file's handle, so this has to come before the file is
  // closed.
  if (in_use_lock_ && file_->IsOpen()) UnlockBytes(file_->Handle(), kInUseLockOffset, kInUseLockLength);
  in_use_lock_ = false;
  // A failure still closes everything; the first one is raised afterwards.
  std::exception_ptr failure;
  if (file_->IsOpen()) {
    try {
      // A dirty header is written before the implicit transaction is ended, so that it is
      // committed with the other changes.
      if (global_hdr_ && global_hdr_->Dirty() && !read_only_) WriteHeader();
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      if (ImplicitTransaction()) EndImplicitTransaction();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    try {
      // Locks go after the commit, so other programs do not get at the tables while changes are
      // still outside the file.
      ReleaseAllLocks();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // The managers work on the user monitor's lock file handle, so they are destroyed before the
    // monitor closes it.
    table_lock_mgr_.reset();
    record_lock_mgr_.reset();
    transaction_lock_mgr_.reset();
    lock_group_ = TLockGroup();
    try {
      if (user_monitor_) user_monitor_->Close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    user_monitor_.reset();
    file_->Close();
  }
  // These resets also run when no file is open, which lets Close be called repeatedly and clears
  // what a failed Open left behind.
  exclusive_ = false;
  journaling_ = false;
  explicit_transaction_ = false;
  write_held_.clear();
  deferred_unlocks_.clear();
  header_locked_ = header_write_locked_ = false;
  global_hdr_.reset();
  map_page_mgr_.reset();
  EndTransactionBookkeeping();
  Assert(!table_lock_mgr_, "TableLockMgr is not nil", kDiskMgrUnit);
  Assert(!record_lock_mgr_, "RecordLockMgr is not nil", kDiskMgrUnit);
  Assert(!transaction_lock_mgr_, "TransactionLockMgr is not nil", kDiskMgrUnit);
  Assert(!user_monitor_, "UserMonitor is not nil", kDiskMgrUnit);
  if (failure) std::rethrow_exception(failure);
}

// ---- raw runs ----

void TDiskMgr::NoteRawPages(uint32_t address, uint32_t length) {
  // Records the start address of each page the run touches. With 4096-byte pages, 200 bytes at
  // 4000 end at 4199 and record pages 0 and 4096. The mask needs a page size that is a power of
  // two, and 64-bit arithmetic keeps a run near the 4 GB end from wrapping.
  if (!file_->InTransaction() || length == 0) return;
  const uint64_t last = uint64_t{address} + length - 1;
  for (uint64_t page = address & ~uint64_t{page_size_ - 1}; page <= last; page += page_size_)
    raw_pages_.insert(static_cast<uint32_t>(page));
}

void TDiskMgr::RawWrite(uint32_t address, uint32_t length, const void* buffer) {
  file_->WriteBytes(buffer, address, length);
  NoteRawPages(address, length);
}

uint32_t TDiskMgr::RawAppend(const void* data, uint32_t length) {
  const uint32_t address = file_->SeekAndAppendQvoFile(data, length, 0, 0);
  NoteRawPages(address, length);
  return address;
}

// Inside a transaction the zeroing is only noted and CommitFile does it, so a rollback can simply
// forget it. Without a transaction the zeros are written at once.
void TDiskMgr::ZeroFreedPage(uint32_t address) {
  if (file_->InTransaction()) {
    pending_zero_pages_.insert(address);
    return;
  }
  const std::vector<uint8_t> zero(page_size_, 0);
  file_->WritePageRaw(address, zero.data());
}

void TDiskMgr::EndTransactionBookkeeping() {
  pending_zero_pages_.clear();
  raw_pages_.clear();
}

// ---- pages and runs ----

void TDiskMgr::ReadPages(uint32_t address, uint32_t count, void* buffer, uint8_t flags,
                         uint32_t table) {
  ReadBytes(address, count * page_size_, buffer, flags, table);
}

void TDiskMgr::WritePages(uint32_t address, uint32_t count, const void* buffer, uint8_t flags,
                          uint32_t table) {
  WriteBytes(address, count * page_size_, buffer, flags, table);
}

void TDiskMgr::ReadBytes(uint32_t address, uint32_t length, void* buffer, uint8_t flags,
                         uint32_t table) {
  // Blocks read past the page cache are the headers, looked at again at every lock.
  if ((flags & kPageCached) != 0)
    file_->ReadData(buffer, address, flags, table, length);
  else
    file_->ReadBytes(buffer, address, length, TMappedFile::TReadKind::Header);
}

void TDiskMgr::ReadPieces(TPieceRead* pieces, size_t count, uint8_t flags, uint32_t table) {
  if ((flags & kPageCached) != 0) {
    file_->ReadDataPieces(pieces, count, flags, table);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    file_->ReadBytes(pieces[i].buffer, pieces[i].address, pieces[i].count);
}

void TDiskMgr::WriteBytes(uint32_t address, uint32_t length, const void* buffer, uint8_t flags,
                          uint32_t table) {
  // With no transaction running and no write lock held, this one write becomes a transaction of
  // its own, committed when the scope ends.
  TChangeScope change(*this);
  if ((flags & kPageCached) != 0)
    file_->WriteData(buffer, address, flags, table, length);
  else
    RawWrite(address, length, buffer);
}

uint8_t* TDiskMgr::ReadBytesByRef(uint32_t address, uint32_t length, uint8_t flags,
                                  uint32_t table) {
  return file_->SeekAndReadQvoFileByRef(address, length, flags, table);
}

void TDiskMgr::WriteBytesByRef(uint32_t address, uint32_t length, uint8_t flags, uint32_t table) {
  TChangeScope change(*this);
  file_->SeekAndWriteQvoFileByRef(address, length, flags, table);
}

// ---- allocation ----

uint32_t TDiskMgr::AllocatePages(uint32_t table, uint8_t flags, const void* data, uint32_t count,
                                 uint16_t usage) {
  // A table number from 2048 on would reach bit 15 of the map entry, which marks a free page.
  if (table >= 2048)
    RaiseEngineErrorFmt(8581, "TDiskMgr.AllocatePages", this, "Table number %u out of range",
                        table);
  Assert(usage < 16 && count > 0 && data != nullptr, "Invalid page request", kDiskMgrUnit);
  // The two scopes end in reverse order: the header is written and unlocked first, and then the
  // change scope decides whether anything is left to commit.
  TChangeScope change(*this);
  THeaderWriteScope scope(*this);
  int64_t found = map_page_mgr_->FindEmptyPages(count);
  if (found >= 0 && file_->InTransaction() && (flags & kPageCached) != 0) {
    // A page written raw in this transaction keeps those bytes in the block cache, which the
    // commit writes after the page cache; such a page waits for the commit before it serves
    // as a cached page again.
    for (uint32_t i = 0; i < count; ++i)
      if (raw_pages_.count(static_cast<uint32_t>(found) + i * page_size_) != 0) {
        // The run is marked free again and the search is not repeated: the request is served by
        // appending new pages.
        map_page_mgr_->SetMapEntriesForRun(kMapEntryFree, static_cast<uint32_t>(found), count);
        found = -1;
        break;
      }
  }
  uint32_t address;
  if (found >= 0) {
    address = static_cast<uint32_t>(found);
    // A page freed and reused in the same transaction must leave the zero list, or the commit
    // would write zeros over its new data.
    for (uint32_t i = 0; i < count; ++i) pending_zero_pages_.erase(address + i * page_size_);
    WriteBytes(address, count * page_size_, data, flags, table);
  } else {
    address = AppendPages(data, count, flags, table);
  }
  // The entry holds the table number above four bits of usage: table 3 with usage 2 gives 50. The
  // largest, 2047 * 16 + 15 = 32767, still leaves bit 15 clear.
  map_page_mgr_->SetMapEntriesForRun(static_cast<uint16_t>(table * 16 + usage), address, count);
  return address;
}

// Makes no map entry; AllocatePages adds it after the call. The header write lock keeps two
// programs from extending the file at the same time.
uint32_t TDiskMgr::AppendPages(const void* data, uint32_t count, uint8_t flags, uint32_t table) {
  TChangeScope change(*this);
  THeaderWriteScope scope(*this);
  if ((flags & kPageCached) != 0)
    return file_->SeekAndAppendQvoFile(data, count * page_size_, flags, table);
  return RawAppend(data, count * page_size_);
}

// The run must start on a page boundary, because the pages to zero are found by adding whole page
// sizes to address.
void TDiskMgr::FreePages(uint32_t address, uint32_t count) {
  TChangeScope change(*this);
  THeaderWriteScope scope(*this);
  map_page_mgr_->SetMapEntriesForRun(kMapEntryFree, address, count);
  for (uint32_t i = 0; i < count; ++i) ZeroFreedPage(address + i * page_size_);
}

void TDiskMgr::ReleaseTablePages(uint32_t table, uint16_t usage, bool match_usage) {
  TChangeScope change(*this);
  THeaderWriteScope scope(*this);
  // Cached pages of the table are dropped first, so that no old copy is used once the map shows
  // the pages as free.
  file_->PageCache().InvalidateTable(table);
  std::vector<uint32_t> pages;
  map_page_mgr_->FreeTablePages(table, usage, pages, match_usage);
  if (global_hdr_->Dirty()) WriteHeader();
  for (uint32_t page : pages) ZeroFreedPage(page);
}

void TDiskMgr::ListAllocatedFixedBlocks(uint32_t block_size, uint32_t table,
                                        std::vector<uint32_t>& list, uint16_t usage) {
  // Cuts the table's pages into the runs AllocatePages was asked for and lists the address of each
  // whole block, used or not. With blocks of 3000 and pages of 4096, a run of three pages at 40960
  // gives 40960, 43960, 46960 and 49960. This works if the blocks were allocated with the size
  // GetBestPageRequestSize returns.
  Assert(block_size != 0, "Invalid block size of 0 in ListAllocatedFixedBlocks", kDiskMgrUnit);
  list.clear();
  // A header lock the caller already holds is used as it is and is still held afterwards.
  const bool was_locked = header_locked_ || header_write_locked_;
  if (!was_locked) LockHeaderForRead();
  try {
    const uint32_t request = GetBestPageRequestSize(block_size, page_size_);
    Assert(request >= page_size_, "Invalid request size returned from GetBestPageRequestSize",
           kDiskMgrUnit);
    const uint32_t pages_per_request = request / page_size_;
    std::vector<uint32_t> pages;
    map_page_mgr_->ListTablePages(table, usage, pages, true);
    for (size_t i = 0; i < pages.size(); i += pages_per_request) {
      const uint32_t start = pages[i];
      // The pages of one request must lie next to each other in the file; a gap would put block
      // addresses into another owner's pages.
      for (uint32_t j = 1; j < pages_per_request; ++j)
        Assert(i + j < pages.size() && pages[i + j] == start + j * page_size_,
               "Invalid requestpage/pagelist sequence", kDiskMgrUnit);
      for (uint64_t offset = 0; offset + block_size <= request; offset += block_size)
        list.push_back(start + static_cast<uint32_t>(offset));
    }
  } catch (...) {
    if (!was_locked) {
      try {
        UnlockHeader();
      } catch (...) {
      }
    }
    throw;
  }
  if (!was_locked) UnlockHeader();
}

// ---- the global header ----

void TDiskMgr::ReadHeader() {
  // Without a lock another program could be writing the header during the read. The read also
  // overwrites unsaved changes in memory, so the lock methods call it just when no header lock was
  // held before.
  if (!header_locked_ && !header_write_locked_)
    RaiseEngineError(10248, "TDiskMgr.ReadHeader", "", this);
  file_->ReadBytes(global_hdr_->Buffer(), global_hdr_->Offset(), global_hdr_->Size());
  global_hdr_->SetDirty(false);
  global_hdr_->SetLoaded(true);
}

void TDiskMgr::WriteHeader() {
  TChangeScope change(*this);
  // A lock taken or widened here stays held on return, and UnlockHeader gives it back.
  if (!header_write_locked_) LockHeaderForWrite();
  RawWrite(global_hdr_->Offset(), global_hdr_->Size(), global_hdr_->Buffer());
  global_hdr_->SetDirty(false);
}

// The header is read again when no lock was held, since another program may have changed it. Under
// a lock already held it is not, because that would throw away changes not yet written.
void TDiskMgr::LockHeaderForWrite() {
  const bool was_locked = header_locked_ || header_write_locked_;
  LockTable(0, kLockWrite);
  header_locked_ = header_write_locked_ = true;
  if (!was_locked) ReadHeader();
}

void TDiskMgr::LockHeaderForRead() {
  const bool was_locked = header_locked_ || header_write_locked_;
  LockTable(0, kLockRead);
  header_locked_ = true;
  if (!was_locked) ReadHeader();
}

void TDiskMgr::UnlockHeader() {
  // The lock goes also when the header cannot be written or the change made under the lock
  // cannot be committed; the first failure is raised afterwards.
  std::exception_ptr failure;
  try {
    if (global_hdr_ && global_hdr_->Dirty()) WriteHeader();
  } catch (...) {
    failure = std::current_exception();
  }
  // The flags are cleared before UnlockTable, which may commit. If that commit fails,
  // ForgetChanges then marks the header as not loaded instead of reading it without a valid lock.
  header_locked_ = header_write_locked_ = false;
  try {
    UnlockTable(0);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// ---- locks ----

int TDiskMgr::LockTable(uint32_t table, int kind) {
  const bool write = kind == kLockWrite;
  // In an explicit transaction a request of either kind takes the transaction lock, and a write
  // request settles for a read lock on the table. Other programs can go on reading until Commit
  // widens the locks.
  if (InTransaction()) {
    if (transaction_lock_mgr_) transaction_lock_mgr_->SetWriteLock(table, 0);
    if (kind == kLockWrite) kind = kLockRead;
  }
  // Without lock managers the request counts as granted. A write is still recorded, because
  // write_held_ also decides when an implicit transaction may end.
  if (!shared_) {
    if (write && !InTransaction()) write_held_.insert(table);
    return kind;
  }
  const bool newly = table_lock_mgr_->GetLockKind(table) == kLockNone;
  if (kind == kLockWrite)
    table_lock_mgr_->SetWriteLock(table, 0);
  else
    table_lock_mgr_->SetReadLock(table, 1);
  // The first lock on a table may find a journal that has to be played back before the data is
  // used. If that fails the lock is released, so a caller that gets an error holds nothing new.
  if (newly) {
    try {
      RecoverJournal();
    } catch (...) {
      table_lock_mgr_->Release(table);
      throw;
    }
  }
  if (write && !InTransaction()) write_held_.insert(table);
  return table_lock_mgr_->GetLockKind(table);
}

void TDiskMgr::UnlockTable(uint32_t table) {
  // In an explicit transaction locks stay until Commit or Rollback releases them all together.
  if (InTransaction()) return;
  // Suppose tables 3 and 7 are write-locked and both were changed. Unlocking 3 only puts it on the
  // deferred list. Unlocking 7 leaves no write lock, so the transaction is committed and both
  // locks are released. A table that was merely read in between is released at once.
  const bool was_write = write_held_.erase(table) > 0;
  if (ImplicitTransaction()) {
    // What the implicit transaction wrote under this lock is not in the file yet.
    if (was_write || deferred_unlocks_.count(table) != 0) deferred_unlocks_.insert(table);
    if (NoWriteLockHeld()) {
      deferred_unlocks_.insert(table);
      EndImplicitTransaction();
      return;
    }
    if (deferred_unlocks_.count(table) != 0) return;
  }
  if (shared_) table_lock_mgr_->Release(table);
}

void TDiskMgr::RecoverJournal() { file_->RecoverHotJournal(); }

int TDiskMgr::LockRecord(uint32_t record_address, uint32_t table) {
  if (InTransaction() && transaction_lock_mgr_) transaction_lock_mgr_->SetWriteLock(table, 0);
  // For an unshared file kLockNone is the normal answer and does not mean that the lock was
  // refused.
  if (!shared_) return kLockNone;
  record_lock_mgr_->SetWriteLock(record_address, 0);
  return record_lock_mgr_->GetLockKind(record_address);
}

void TDiskMgr::UnlockRecord(uint32_t record_address) {
  if (!InTransaction() && shared_) record_lock_mgr_->Release(record_address);
}

void TDiskMgr::ReleaseAllLocks() {
  // The serial goes up before the early return, so it changes even when there are no locks to
  // release.
  ++held_locks_serial_;
  write_held_.clear();
  deferred_unlocks_.clear();
  if (!file_->IsOpen() || !shared_) return;
  table_lock_mgr_->ReleaseAll();
  record_lock_mgr_->ReleaseAll();
  transaction_lock_mgr_->ReleaseAll();
}

// ---- transactions ----

void TDiskMgr::StartTransaction() {
  if (explicit_transaction_) RaiseEngineError(10256, "TQvoFile.StartTransaction", "", file_.get());
  // The changes made before are not the transaction's.
  if (ImplicitTransaction()) EndImplicitTransaction();
  // The bookkeeping starts empty, so pages noted here belong to the new transaction alone.
  EndTransactionBookkeeping();
  file_->StartTransaction();
  ++held_locks_serial_;
  explicit_transaction_ = true;
}

// Freed pages are zeroed as part of the transaction, just before the commit, so a failure there
// can still be rolled back. The page file is written directly, because RawWrite would note these
// pages for the next transaction.
void TDiskMgr::CommitFile() {
  // Taken over rather than copied: the bookkeeping starts empty for the next transaction.
  const std::set<uint32_t> zeroed = std::exchange(pending_zero_pages_, {});
  const std::set<uint32_t> raw = std::exchange(raw_pages_, {});
  EndTransactionBookkeeping();
  try {
    if (!zeroed.empty()) {
      const std::vector<uint8_t> zero(page_size_, 0);
      for (uint32_t page : zeroed) file_->WriteBytes(zero.data(), page, page_size_);
    }
  } catch (...) {
    file_->Rollback();
    throw;
  }
  file_->Commit();
  // Clean cached copies of pages the commit wrote raw are out of date.
  for (uint32_t page : zeroed) file_->PageCache().InvalidatePage(page, 0);
  for (uint32_t page : raw) file_->PageCache().InvalidatePage(page, 0);
}

void TDiskMgr::ForgetChanges() {
  // The header in memory may hold what the lost changes made of it.
  if (global_hdr_) {
    global_hdr_->SetDirty(false);
    global_hdr_->SetLoaded(false);
    if (header_locked_ || header_write_locked_) {
      try {
        ReadHeader();
      } catch (...) {
      }
    }
  }
  // Errors of the callback are dropped, because this runs while another failure is being handled
  // or from a destructor.
  if (on_changes_lost_) {
    try {
      on_changes_lost_();
    } catch (...) {
    }
  }
}

// Commits and then releases the locks UnlockTable put off. They go even when the commit fails, and
// the first failure is raised at the end.
void TDiskMgr::EndImplicitTransaction() {
  std::exception_ptr failure;
  try {
    CommitFile();
  } catch (...) {
    failure = std::current_exception();
    ForgetChanges();
  }
  const std::set<uint32_t> deferred = std::move(deferred_unlocks_);
  deferred_unlocks_.clear();
  for (uint32_t table : deferred) {
    // A table locked for writing again after its unlock was put off keeps its lock for the new
    // holder.
    if (write_held_.count(table) != 0 || !shared_) continue;
    try {
      table_lock_mgr_->Release(table);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Drops what the implicit transaction wrote and releases the put-off locks. Tables still
// write-locked stay locked, and in an explicit transaction the call does nothing.
void TDiskMgr::DiscardChanges() {
  if (!ImplicitTransaction()) return;
  EndTransactionBookkeeping();
  file_->Rollback();
  ForgetChanges();
  const std::set<uint32_t> deferred = std::move(deferred_unlocks_);
  deferred_unlocks_.clear();
  if (shared_)
    for (uint32_t table : deferred)
      if (write_held_.count(table) == 0) table_lock_mgr_->Release(table);
}

// Commits early while the table stays locked. With just table 3 write-locked, EndTableChange(3)
// commits and keeps the lock; with 3 and 7 locked it does nothing, because the changes to 7 share
// the transaction.
void TDiskMgr::EndTableChange(uint32_t table) {
  if (!ImplicitTransaction()) return;
  for (uint32_t held : write_held_)
    if (held != table) return;
  EndImplicitTransaction();
}

void TDiskMgr::Commit() {
  if (!explicit_transaction_) RaiseEngineError(10257, "TQvoFile.Commit", "", file_.get());
  try {
    // The read locks that LockTable gave in place of write locks are widened before the first byte
    // is written, so no other program reads a half-written table.
    if (shared_) table_lock_mgr_->RelockAllForWrite();
    CommitFile();
  } catch (...) {
    // A commit that could not widen its locks is still running; one that failed to write
    // has ended with the file as it was.
    explicit_transaction_ = file_->InTransaction();
    EndTransactionBookkeeping();
    if (global_hdr_) global_hdr_->SetLoaded(false);
    // ReleaseAllLocks also drops the header's table lock 0 without touching these flags, so they
    // are cleared here.
    header_locked_ = header_write_locked_ = false;
    try {
      ReleaseAllLocks();
    } catch (...) {
    }
    throw;
  }
  explicit_transaction_ = false;
  ReleaseAllLocks();
}

void TDiskMgr::Rollback() {
  if (!explicit_transaction_) RaiseEngineError(10257, "TQvoFile.Rollback", "", file_.get());
  // Cleared first, because UnlockTable does nothing while an explicit transaction runs and the
  // header lock taken below could not be given back.
  explicit_transaction_ = false;
  EndTransactionBookkeeping();
  file_->Rollback();
  // The header in memory may hold changes that were just undone, so it is read again after the
  // rollback, under a lock taken for the purpose if none is held.
  if (global_hdr_) {
    if (header_locked_ || header_write_locked_) {
      ReadHeader();
    } else {
      LockHeaderForRead();  // reads the header
      UnlockHeader();
    }
  }
  ReleaseAllLocks();
}

// ---- keys ----

void TDiskMgr::SetMasterKey(const std::string& key) {
  // An empty key stands for the default key, which is then also the key whose digest the security
  // header methods write and compare.
  master_key_ = key.empty() ? keys_.DefaultStrongKey : key;
  file_->SetBlowKeyBuf(master_key_.data(), static_cast<uint32_t>(master_key_.size()));
}

void TDiskMgr::WriteSecurityHeader(uint8_t buffer[kSecurityHeaderSize]) {
  std::memset(buffer, 0, kSecurityHeaderSize);
  PutLE32(buffer, kSecurityHeaderSize);
  const double moment = now_();
  std::memcpy(buffer + 4, &moment, sizeof moment);
  PutLE16(buffer + 12, 1);
  PutLE16(buffer + 14, 1);
  Sha1OfString(master_key_, buffer + 16);
  // The checksum is computed while its own four bytes are still zero from the memset, and
  // ReadSecurityHeader has to recreate that state. Only the SHA-1 digest of the key is stored, not
  // the key itself.
  PutLE32(buffer + 36, Crc32(buffer, kSecurityHeaderSize));
  TChangeScope change(*this);
  RawWrite(kSecurityHeaderOffset, kSecurityHeaderSize, buffer);
}

void TDiskMgr::ReadSecurityHeader(uint8_t buffer[kSecurityHeaderSize]) {
  const char* context = "TDiskMgr.ReadSecurityHeader";
  file_->ReadBytes(buffer, kSecurityHeaderOffset, kSecurityHeaderSize);
  const uint32_t stored = GetLE32(buffer + 36);
  // The field is set to zero for the calculation and then restored, so the caller gets the header
  // as it is stored. The checksum is compared before the digest, so damaged bytes are not reported
  // as a wrong key; both cases raise 8451 and differ in their message.
  PutLE32(buffer + 36, 0);
  const uint32_t computed = Crc32(buffer, kSecurityHeaderSize);
  PutLE32(buffer + 36, stored);
  if (stored != computed)
    RaiseEngineError(8451, context, "The Security Header CRC is incorrect", this);
  uint8_t digest[20];
  Sha1OfString(master_key_, digest);
  if (std::memcmp(digest, buffer + 16, sizeof digest) != 0)
    RaiseEngineError(8451, context, "The MasterKey is incorrect", this);
}
