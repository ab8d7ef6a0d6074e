// Page and block caches: the layer between the page file and the disk that gives the file
// its transactions. Above the engine errors and the hashed collection, below the page file
// (qvo_file.cpp), which supplies the I/O routines and drives both caches together.
#include "engine/storage/cache_mgr.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const char kCacheMgrUnit[] = "qvoDisk";

// The 8-byte hash key of (owner, page address), each value least significant byte first.
void MakeKey(uint32_t owner, uint32_t address, uint8_t key[8]) {
  for (int i = 0; i < 4; ++i) {
    key[i] = static_cast<uint8_t>(owner >> (8 * i));
    key[4 + i] = static_cast<uint8_t>(address >> (8 * i));
  }
}

}  // namespace

// ---- TCachePage ----

void TCachePage::SetPageSize(uint32_t page_size) {
  if (buffer_)
    RaiseEngineError(8581, "TCachePage.SetPageSize", "Cannot set page size on opened cache page");
  page_size_ = page_size;
}

void TCachePage::Open() {
  if (page_size_ == 0) RaiseEngineError(8581, "TCachePage.Open", "Page size = 0");
  // Not zero-filled: the read or whole-page write that gives the page its content covers every
  // byte, and filling it first would only touch fresh memory twice.
  buffer_ = TPageBufferPool::Shared().Take(page_size_);
  state_ = TCacheState::Empty;
}

// ---- TCacheMgr ----

void TCacheMgr::Open(uint32_t page_count, uint32_t page_size) {
  access_counter_ = 0;
  capacity_ = page_count;
  page_size_ = page_size;
  if (!read_io_) RaiseEngineError(10065, "TCacheMgr.Open", "ReadIO", this);
  if (!write_io_) RaiseEngineError(10065, "TCacheMgr.Open", "WriteIO", this);
  Assert(page_size != 0 && (page_size & (page_size - 1)) == 0, "Page size is not a power of two",
         kCacheMgrUnit);
  page_mask_ = ~(page_size - 1);
  chunk_shift_ = 0;
  while ((page_size >> chunk_shift_) > 64) ++chunk_shift_;
  const uint32_t chunks = page_size >> chunk_shift_;
  all_chunks_ = chunks == 64 ? ~uint64_t{0} : (uint64_t{1} << chunks) - 1;
  Clear();
  empty_ = used_ = walked_ = dirty_ = TPageList();
  for (uint32_t i = 0; i < page_count; ++i) AddPage();
  hits_ = misses_ = walk_runs_ = 0;
  recent_misses_.assign(kRecentSlots, TRecentMiss());
  miss_counter_ = 0;
  working_ = kWorkingPages;
  given_up_pages_.assign(kGivenUpSlots, TGivenUp());
  given_up_ = 0;
}

void TCacheMgr::Close() {
  Clear();
  empty_ = used_ = walked_ = dirty_ = TPageList();
  in_transaction_ = false;
}

void TCacheMgr::SetCapacity(uint32_t page_count) {
  capacity_ = page_count;
  if (!in_transaction_) TrimCache();
}

TCachePage* TCacheMgr::AddPage() {
  TCachePage* page = THashCollection::Add<TCachePage>();
  page->SetPageSize(page_size_);
  page->Open();
  Link(empty_, page);
  return page;
}

// ---- the page lists

void TCacheMgr::Link(TPageList& list, TCachePage* page) {
  page->older_ = list.newest;
  page->newer_ = nullptr;
  if (list.newest != nullptr)
    list.newest->newer_ = page;
  else
    list.oldest = page;
  list.newest = page;
  ++list.count;
  page->listed_ = true;
}

void TCacheMgr::Unlink(TCachePage* page) {
  if (!page->listed_) return;
  TPageList& list = ListOf(page);
  if (page->newer_ != nullptr)
    page->newer_->older_ = page->older_;
  else
    list.newest = page->older_;
  if (page->older_ != nullptr)
    page->older_->newer_ = page->newer_;
  else
    list.oldest = page->newer_;
  page->newer_ = page->older_ = nullptr;
  --list.count;
  page->listed_ = false;
}

void TCacheMgr::SetState(TCachePage* page, TCacheState state, bool walked) {
  Unlink(page);
  page->state_ = state;
  page->walked_ = walked && state == TCacheState::Clean;
  Link(ListOf(page), page);
}

void TCacheMgr::Touch(TCachePage* page) {
  page->age_ = access_counter_++;
  if (page->state_ != TCacheState::Clean) return;
  // A walk's page used by another read is one the cache keeps as any other.
  const bool walked = page->walked_ && walking_;
  TPageList& list = walked ? walked_ : used_;
  if (list.newest == page) return;
  Unlink(page);
  page->walked_ = walked;
  Link(list, page);
}

TCachePage* TCacheMgr::FindPageInHash(uint32_t page_address, uint32_t owner,
                                      TFound& found) const {
  uint8_t key[8];
  MakeKey(owner, page_address, key);
  auto* page = static_cast<TCachePage*>(FindItem(key));
  if (page != nullptr && (page->address_ != page_address || page->owner_ != owner))
    throw EAssertionFailed("Cache hash incorrect " + std::to_string(page->address_) + " " +
                               std::to_string(page_address),
                           kCacheMgrUnit);
  if (page != nullptr) {
    found.index = page->Index();
    found.id = page->ID();
  } else {
    found.missed = true;
    found.missed_address = page_address;
    found.missed_owner = owner;
    found.missed_at = pages_hashed_;
  }
  return page;
}

void TCacheMgr::PutInHash(TCachePage* page, uint32_t owner, uint32_t address) {
  page->owner_ = owner;
  page->address_ = address;
  // A page keyed so already is in the hash: every page is found or written several times
  // over, and each of those would otherwise walk the bucket again.
  if (page->Hashed() && page->KeyFirst() == owner && page->KeySecond() == address) return;
  if (page->Hashed()) RemoveFromHash(page);
  uint8_t key[8];
  MakeKey(owner, address, key);
  ++pages_hashed_;  // ends the misses FindPage remembers
  AddToHash(key, page->ID());
  page->SetKey(owner, address);  // marks it hashed only once it is
}

void TCacheMgr::KeepOldContent(TCachePage* page) {
  if (!page->old_) page->old_ = TPageBufferPool::Shared().Take(page_size_);
  std::memcpy(page->old_.get(), page->Buffer(), page_size_);
  page->old_flags_ = page->flags_;
}

void TCacheMgr::DropOldContent(TCachePage* page) { page->old_.reset(); }

const uint8_t* TCacheMgr::OldContent(uint32_t address, uint32_t owner, uint32_t& table_number,
                                     uint8_t& flags) const {
  const TCachePage* page = FindPage(PageStart(address), owner);
  if (page == nullptr || page->state_ != TCacheState::Dirty || !page->old_) return nullptr;
  table_number = page->table_number_;
  flags = page->old_flags_;
  return page->old_.get();
}

const uint8_t* TCacheMgr::DirtyContent(uint32_t address, uint32_t owner, uint32_t& table_number,
                                       uint8_t& flags) const {
  const TCachePage* page = FindPage(PageStart(address), owner);
  if (page == nullptr || page->state_ != TCacheState::Dirty) return nullptr;
  table_number = page->table_number_;
  flags = page->flags_;
  return page->Buffer();
}

void TCacheMgr::Forget(TCachePage* page) {
  DropOldContent(page);
  page->enciphered_valid_ = false;
  if (page->Hashed()) RemoveFromHash(page);
  SetState(page, TCacheState::Empty);
  page->table_number_ = 0;
  page->address_ = 0;
  page->owner_ = 0;
}

TCacheMgr::TGivenUp& TCacheMgr::GivenUpSlot(uint32_t page_address) {
  return given_up_pages_[((page_address / page_size_) * 2654435761u >> 15) & (kGivenUpSlots - 1)];
}

void TCacheMgr::NoteGivenUp(uint32_t page_address) {
  if (given_up_pages_.empty()) return;
  GivenUpSlot(page_address) = {page_address | 1, ++given_up_};
}

bool TCacheMgr::GivenUpLately(uint32_t page_address) {
  if (given_up_pages_.empty()) return false;
  TGivenUp& slot = GivenUpSlot(page_address);
  if (slot.marked_address != (page_address | 1)) return false;
  slot.marked_address = 0;
  // Given up k pages ago: a cache k pages larger would hold it still.
  return given_up_ - slot.at <= capacity_ - WorkingPages();
}

TCachePage* TCacheMgr::GetNextEmptyPage(uint32_t page_address, bool kept) {
  TCachePage* taken = empty_.oldest;
  if (taken == nullptr && walking_ && walked_.count >= kWalkKeptPages) taken = walked_.oldest;
  if (taken == nullptr) {
    if (working_ < capacity_ && GivenUpLately(page_address)) ++working_;
    // A walk's run takes its pages as its newest, one after the other: its oldest page is
    // another as long as it holds more pages than a run takes.
    TCachePage* clean = walked_.count > kWalkRunPages || used_.oldest == nullptr
                            ? walked_.oldest
                            : used_.oldest;
    if (static_cast<uint32_t>(Count()) < (kept ? capacity_ : WorkingPages()) || clean == nullptr) {
      taken = AddPage();
    } else {
      taken = clean;
      NoteGivenUp(taken->address_);
    }
  }
  if (taken->Hashed()) RemoveFromHash(taken);
  taken->enciphered_valid_ = false;
  taken->deciphered_ = all_chunks_;
  return taken;
}

TCachePage* TCacheMgr::LoadPage(uint32_t page_address, uint32_t table_number, uint32_t owner,
                                uint8_t flags, bool need_content, bool* hit) {
  TCachePage* page = FindPage(page_address, owner);
  const bool found = page != nullptr && page->table_number_ == table_number &&
                     page->state_ != TCacheState::Empty;
  if (hit != nullptr) *hit = found;
  if (found) {
    Hit(page);
    return page;
  }
  ++misses_;
  const bool kept = kept_read_io_ && (flags & kept_flags_) != 0;
  if (page == nullptr) page = GetNextEmptyPage(page_address, kept);
  page->used_again_ = false;
  if (need_content) {
    // Until the read has succeeded the buffer holds nothing valid.
    SetState(page, TCacheState::Empty);
    // A page given up while it held this table's page read so keeps it when the file does.
    const bool deciphered_from = kept && page->enciphered_valid_ &&
                                 page->table_number_ == table_number && page->flags_ == flags;
    page->enciphered_valid_ = false;
    try {
      if (!kept) {
        read_io_(page->Buffer(), table_number, flags, page_address, owner);
        page->deciphered_ = all_chunks_;
      } else {
        // From the page buffers' blocks, as the page's own buffer: a cache filling with
        // thousands of enciphered pages takes no heap block and no fresh 4 KB page for each.
        if (!page->enciphered_) page->enciphered_ = TPageBufferPool::Shared().Take(page_size_);
        if (!kept_read_io_(page->enciphered_.get(), deciphered_from, table_number, flags,
                           page_address))
          page->deciphered_ = 0;  // deciphered as it is read
      }
    } catch (...) {
      Forget(page);
      throw;
    }
    page->enciphered_valid_ = kept;
    SetState(page, TCacheState::Clean, WalksPage(flags));
  } else {
    page->deciphered_ = all_chunks_;  // written whole before it is read
  }
  page->table_number_ = table_number;
  page->flags_ = flags;
  PutInHash(page, owner, page_address);
  return page;
}

void TCacheMgr::DecipherChunks(TCachePage* page, uint32_t offset, uint32_t count) {
  const uint32_t first = offset >> chunk_shift_;
  const uint32_t last = (offset + count - 1) >> chunk_shift_;
  const uint64_t wanted = (last == 63 ? ~uint64_t{0} : (uint64_t{1} << (last + 1)) - 1) &
                          ~((uint64_t{1} << first) - 1);
  uint64_t missing = wanted & ~page->deciphered_;
  // Each run of chunks side by side that is missing is deciphered in one go.
  while (missing != 0) {
    const auto start = static_cast<uint32_t>(__builtin_ctzll(missing));
    const uint64_t from_start = missing >> start;
    const auto length =
        static_cast<uint32_t>(~from_start == 0 ? 64 - start : __builtin_ctzll(~from_start));
    decipher_io_(page->enciphered_.get(), page->Buffer(), start << chunk_shift_,
                 length << chunk_shift_, page->table_number_, page->flags_,
                 page->deciphered_ == 0);
    const uint64_t run = (length == 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1) << start;
    page->deciphered_ |= run;
    missing &= ~run;
  }
}

TCacheMgr::TRecentMiss& TCacheMgr::RecentMiss(uint32_t page_address) {
  return recent_misses_[((page_address / page_size_) * 2654435761u >> 16) & (kRecentSlots - 1)];
}

void TCacheMgr::NoteMiss(uint32_t page_address, uint32_t counter) {
  RecentMiss(page_address) = {page_address | 1, counter};
}

TCacheMgr::TMissRead TCacheMgr::MissRead(uint32_t page_address, uint32_t owner, bool node) {
  const uint32_t counter = ++miss_counter_;
  auto missed_within = [&](uint32_t address, uint32_t window) {
    const TRecentMiss& slot = RecentMiss(address);
    return slot.marked_address == (address | 1) && counter - slot.miss <= window;
  };
  TMissRead read = missed_within(page_address, kRecentWindow) ? TMissRead::Whole : TMissRead::Part;
  NoteMiss(page_address, counter);
  // The file's mapping holds the pages around it in memory already: pages read with it would
  // only cost a system call and places in the cache. The page itself, read again lately,
  // comes in.
  if (mapped_test_ && mapped_test_(page_address, page_size_)) return read;
  if (looking_up_) return TMissRead::Whole;
  // A walk's page that missed lately (a walk read again) reads on all the same.
  const uint32_t reach = walking_ ? kWalkRunPages : kNeighbourPages;
  const TMissRead settled = walking_ ? TMissRead::Walk : TMissRead::Whole;
  for (uint32_t back = 1;
       read < settled && back <= reach && back * page_size_ <= page_address; ++back) {
    const uint32_t address = page_address - back * page_size_;
    if (!missed_within(address, kNeighbourWindow)) continue;
    const TCachePage* before = FindPage(address, owner);
    // A page right after one used again is a walk that reads on; one a few pages after
    // such a page is read whole, but alone (rows read in index order out of address
    // order meet such pages now and then), unless the reads are a walk's: its records and
    // blobs lie in groups of pages side by side, each group after the last.
    if (before != nullptr && (before->used_again_ || (walking_ && node)) &&
        before->state_ != TCacheState::Empty)
      read = back == 1 || walking_ ? TMissRead::Walk : TMissRead::Whole;
  }
  return read;
}

TCachePage* TCacheMgr::LoadWalkRun(uint32_t page_address, uint32_t table_number, uint32_t owner,
                                   uint8_t flags) {
  if (!pages_read_io_ || (flags & run_refused_flags_) != 0) return nullptr;
  // The run ends before the first page the cache holds with content (whatever its table):
  // a cached page is never replaced by what the file holds, nor a page a transaction changed.
  // It stays well inside the cache, so that its pages are not replaced by each other before
  // they are used.
  const uint32_t longest = std::min(kWalkRunPages, std::max<uint32_t>(1, capacity_ / 4));
  uint32_t count = 1;
  while (count < longest && page_address <= UINT32_MAX - count * page_size_) {
    const TCachePage* cached = FindPage(page_address + count * page_size_, owner);
    if (cached != nullptr && cached->state_ != TCacheState::Empty) break;
    ++count;
  }
  if (count == 1) return nullptr;
  TCachePage* pages[kWalkRunPages];
  uint8_t* buffers[kWalkRunPages];
  for (uint32_t i = 0; i < count; ++i) {
    TCachePage* page = FindPage(page_address + i * page_size_, owner);  // none, or Empty
    if (page == nullptr) page = GetNextEmptyPage(page_address + i * page_size_, false);
    // Inside a transaction most pages may be changed ones, which stay: the few a run may
    // replace can come round again. A page already taken for the run ends it there, so that
    // no two of its pages are read into one buffer.
    if (std::find(pages, pages + i, page) != pages + i) {
      count = i;
      break;
    }
    // Off the list of Empty pages (or the walk's) at once, so that the next one taken is
    // another page; its content counts once the read succeeded.
    SetState(page, TCacheState::Clean, WalksPage(flags));
    page->enciphered_valid_ = false;
    page->deciphered_ = all_chunks_;
    pages[i] = page;
    buffers[i] = page->Buffer();
  }
  if (count == 1) {
    Forget(pages[0]);
    return nullptr;
  }
  uint32_t read = 0;
  try {
    read = std::min(count, pages_read_io_(buffers, count, flags, page_address));
  } catch (...) {
    for (uint32_t i = 0; i < count; ++i) Forget(pages[i]);
    throw;
  }
  for (uint32_t i = read; i < count; ++i) Forget(pages[i]);
  if (read == 0) return nullptr;
  ++misses_;
  if (walking_) ++walk_runs_;
  for (uint32_t i = 0; i < read; ++i) {
    TCachePage* page = pages[i];
    const uint32_t address = page_address + i * page_size_;
    page->used_again_ = false;
    page->table_number_ = table_number;
    page->flags_ = flags;
    PutInHash(page, owner, address);
    if (i > 0) {
      NoteMiss(address, miss_counter_);
      Touch(page);
    }
  }
  return pages[0];
}

void TCacheMgr::ReadPagePart(uint8_t* out, uint32_t table_number, uint32_t n, uint32_t owner,
                             uint32_t page_address, uint32_t offset, uint8_t flags,
                             std::vector<TPieceRead>* deferred) {
  TCachePage* page = FindPage(page_address, owner);
  if (page != nullptr && page->table_number_ == table_number &&
      page->state_ != TCacheState::Empty) {
    Hit(page);
  } else {
    TMissRead read = TMissRead::Whole;
    if (run_read_io_ && n < page_size_ &&
        (page == nullptr || page->state_ == TCacheState::Empty))
      read = MissRead(page_address, owner);
    if (read == TMissRead::Part && deferred != nullptr) {
      deferred->push_back({out, n, page_address + offset});
      return;
    }
    if (read == TMissRead::Part && run_read_io_(out, n, flags, page_address + offset)) {
      ++misses_;
      return;
    }
    page = read == TMissRead::Walk ? LoadWalkRun(page_address, table_number, owner, flags)
                                   : nullptr;
    if (page == nullptr) page = LoadPage(page_address, table_number, owner, flags, true);
  }
  Decipher(page, offset, n);
  std::memcpy(out, page->Buffer() + offset, n);
  Touch(page);
}

void TCacheMgr::ReadCache(void* buffer, uint32_t table_number, uint32_t count, uint32_t owner,
                          uint32_t address, uint8_t flags) {
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t page_address = PageStart(address);
  uint32_t offset = address - page_address;
  while (count > 0) {
    const uint32_t n = std::min(page_size_ - offset, count);
    ReadPagePart(out, table_number, n, owner, page_address, offset, flags, nullptr);
    count -= n;
    out += n;
    offset = 0;
    page_address += page_size_;
  }
}

void TCacheMgr::PagesNotHeld(const TPieceRead* pieces, size_t count, uint32_t table_number,
                             uint32_t owner, std::vector<uint32_t>& pages) {
  pages.clear();
  for (size_t i = 0; i < count; ++i) {
    if (pieces[i].count == 0) continue;
    const uint32_t last = PageStart(pieces[i].address + (pieces[i].count - 1));
    for (uint32_t page_address = PageStart(pieces[i].address);; page_address += page_size_) {
      const TCachePage* page = FindPage(page_address, owner);
      if (page == nullptr || page->table_number_ != table_number ||
          page->state_ == TCacheState::Empty)
        pages.push_back(page_address);
      if (page_address == last) break;
    }
  }
  if (pages.size() < 2) return;
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
}

void TCacheMgr::AskPagesAhead(const TPieceRead* pieces, size_t count, uint32_t table_number,
                              uint32_t owner) {
  PagesNotHeld(pieces, count, table_number, owner, ahead_pages_);
  if (ahead_pages_.size() >= 2) pages_ahead_io_(ahead_pages_.data(), ahead_pages_.size());
}

void TCacheMgr::ReadCachePieces(TPieceRead* pieces, size_t count, uint32_t table_number,
                                uint32_t owner, uint8_t flags) {
  if (pages_ahead_io_) AskPagesAhead(pieces, count, table_number, owner);
  const bool together = pieces_read_io_ && (flags & pieces_refused_flags_) == 0;
  deferred_.clear();
  for (size_t i = 0; i < count; ++i) {
    const TPieceRead& piece = pieces[i];
    const uint32_t page_address = PageStart(piece.address);
    const uint32_t offset = piece.address - page_address;
    if (together && piece.count > 0 && piece.count <= page_size_ - offset)
      ReadPagePart(piece.buffer, table_number, piece.count, owner, page_address, offset, flags,
                   &deferred_);
    else
      ReadCache(piece.buffer, table_number, piece.count, owner, piece.address, flags);
  }
  if (deferred_.empty()) return;
  pieces_read_io_(deferred_.data(), deferred_.size());
  misses_ += deferred_.size();
}

void TCacheMgr::Changed(TCachePage* page, uint32_t table_number, uint32_t owner, uint32_t address,
                        uint8_t flags) {
  page->enciphered_valid_ = false;
  page->deciphered_ = all_chunks_;
  page->table_number_ = table_number;
  page->flags_ = flags;
  PutInHash(page, owner, address);
  if (in_transaction_) {
    // A page changed again keeps its place on the Dirty list.
    if (page->state_ != TCacheState::Dirty) SetState(page, TCacheState::Dirty);
    Touch(page);
    return;
  }
  try {
    write_io_(page->Buffer(), table_number, flags, address, owner);
  } catch (...) {
    Forget(page);
    throw;
  }
  if (page->state_ != TCacheState::Clean) SetState(page, TCacheState::Clean);
  Touch(page);
}

void TCacheMgr::WriteCache(const void* buffer, uint32_t table_number, uint32_t count,
                           uint32_t owner, uint32_t address, uint8_t flags) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  uint32_t page_address = PageStart(address);
  uint32_t offset = address - page_address;
  // The commonest write of a transaction goes into a page it changed before: a page that is
  // already Dirty for the same table and flags only takes the bytes and its age.
  if (in_transaction_ && count <= page_size_ - offset) {
    TCachePage* page = FindPage(page_address, owner);
    if (page != nullptr && page->state_ == TCacheState::Dirty &&
        page->table_number_ == table_number && page->flags_ == flags) {
      Hit(page);
      std::memcpy(page->Buffer() + offset, in, count);
      Touch(page);
      return;
    }
  }
  while (count > 0) {
    const uint32_t n = std::min(page_size_ - offset, count);
    // A whole-page write needs no old content.
    bool hit = false;
    TCachePage* page = LoadPage(page_address, table_number, owner, flags, n < page_size_, &hit);
    // A Clean page found in the cache, or read just now, holds what the disk holds.
    const bool keep_old =
        in_transaction_ && page->state_ == TCacheState::Clean && (hit || n < page_size_);
    // A changed page is whole: what the write leaves of it, and its old content, deciphered.
    if (keep_old || n < page_size_) DecipherWhole(page);
    if (keep_old) KeepOldContent(page);
    std::memcpy(page->Buffer() + offset, in, n);
    Changed(page, table_number, owner, page_address, flags);
    count -= n;
    in += n;
    offset = 0;
    page_address += page_size_;
  }
}

uint8_t* TCacheMgr::ReadCacheByRef(uint32_t table_number, uint8_t flags, uint32_t count,
                                   uint32_t owner, uint32_t address) {
  const uint32_t page_address = PageStart(address);
  const uint32_t offset = address - page_address;
  Assert(count <= page_size_ - offset, "ReadCacheByRef failed", kCacheMgrUnit);
  // A walk's node pages lie among its record and blob pages: a miss in the walk reads on; so
  // does a miss right after a page used again (a delete reading each row's memo before it
  // frees its blocks, row after row).
  TCachePage* page = nullptr;
  const TCachePage* held = FindPage(page_address, owner);
  if ((held == nullptr || held->state_ == TCacheState::Empty) &&
      MissRead(page_address, owner, walking_) == TMissRead::Walk)
    page = LoadWalkRun(page_address, table_number, owner, flags);
  if (page == nullptr) page = LoadPage(page_address, table_number, owner, flags, true);
  Decipher(page, offset, count);
  Touch(page);
  return page->Buffer() + offset;
}

const uint8_t* TCacheMgr::CachedBytes(uint32_t table_number, uint32_t count, uint32_t owner,
                                      uint32_t address) {
  const uint32_t page_address = PageStart(address);
  const uint32_t offset = address - page_address;
  if (count > page_size_ - offset) return nullptr;
  TCachePage* page = FindPage(page_address, owner);
  if (page == nullptr || page->table_number_ != table_number ||
      page->state_ == TCacheState::Empty)
    return nullptr;
  Hit(page);
  Decipher(page, offset, count);
  Touch(page);
  return page->Buffer() + offset;
}

size_t TCacheMgr::CachedRuns(uint32_t table_number, uint32_t count, uint32_t owner,
                             const uint32_t* addresses, size_t n, const uint8_t** runs) {
  size_t given = 0;
  while (given < n) {
    const uint32_t page_address = PageStart(addresses[given]);
    if (count > page_size_ - (addresses[given] - page_address)) break;
    TCachePage* page = FindPage(page_address, owner);
    if (page == nullptr || page->table_number_ != table_number ||
        page->state_ == TCacheState::Empty)
      break;
    // Every run after it in the same page: nothing between them changes what the cache holds.
    do {
      const uint32_t offset = addresses[given] - page_address;
      Hit(page);
      Decipher(page, offset, count);
      Touch(page);
      runs[given] = page->Buffer() + offset;
      ++given;
    } while (given < n && PageStart(addresses[given]) == page_address &&
             count <= page_size_ - (addresses[given] - page_address));
  }
  return given;
}

void TCacheMgr::WriteCacheByRef(uint32_t table_number, uint32_t count, uint32_t owner,
                                uint32_t address, uint8_t flags) {
  Assert(count == page_size_, "WriteCacheByRef - error in write size", kCacheMgrUnit);
  const uint32_t page_address = PageStart(address);
  TCachePage* page = FindPage(page_address, owner);
  Assert(
      page != nullptr && page->table_number_ == table_number && page->state_ != TCacheState::Empty,
      "WriteCacheByRef - page not found", kCacheMgrUnit);
  // Only the bytes handed out were deciphered: the rest, unchanged, are deciphered now.
  DecipherWhole(page);
  Changed(page, table_number, owner, page_address, flags);
}

void TCacheMgr::InvalidatePage(uint32_t address, uint32_t owner) {
  TCachePage* page = FindPage(PageStart(address), owner);
  if (page != nullptr) Forget(page);
}

void TCacheMgr::InvalidateTable(uint32_t table_number) {
  for (int i = 0; i < Count(); ++i) {
    TCachePage* page = Page(i);
    // Dirty pages are the running transaction's only copy of its changes.
    if (page->table_number_ == table_number && page->state_ == TCacheState::Clean)
      SetState(page, TCacheState::Empty);  // stays in the hash, read again on its next use
  }
}

void TCacheMgr::InvalidateClean() {
  for (int i = 0; i < Count(); ++i)
    if (Page(i)->state_ == TCacheState::Clean) Forget(Page(i));
}

void TCacheMgr::DecipherHeld() {
  for (int i = 0; i < Count(); ++i) {
    TCachePage* page = Page(i);
    if (page->deciphered_ == all_chunks_) continue;
    if (page->state_ == TCacheState::Empty)
      page->enciphered_valid_ = false;
    else
      DecipherWhole(page);
  }
}

void TCacheMgr::DirtyList(std::vector<TCachePage*>& pages) const {
  pages.clear();
  for (TCachePage* page = dirty_.oldest; page != nullptr; page = page->newer_)
    pages.push_back(page);
}

void TCacheMgr::DirtyPages(std::vector<uint32_t>& addresses) const {
  for (const TCachePage* page = dirty_.oldest; page != nullptr; page = page->newer_)
    addresses.push_back(page->address_);
}

void TCacheMgr::Commit() {
  if (!in_transaction_) RaiseEngineError(10257, "TCachePage.Commit", "", this);
  // The lists keep their room from one commit to the next.
  std::vector<TCachePage*>& dirty = commit_pages_;
  DirtyList(dirty);
  std::sort(dirty.begin(), dirty.end(), [](const TCachePage* a, const TCachePage* b) {
    return a->owner_ != b->owner_ ? a->owner_ < b->owner_ : a->address_ < b->address_;
  });
  // Whether the page may go in one write with the page before it in the list.
  auto follows = [&](size_t i) {
    const TCachePage& page = *dirty[i];
    const TCachePage& before = *dirty[i - 1];
    return page.owner_ == before.owner_ && page.address_ == before.address_ + page_size_ &&
           (page.flags_ & write_refused_flags_) == 0;
  };
  std::vector<const uint8_t*>& buffers = commit_buffers_;
  try {
    for (size_t first = 0; first < dirty.size();) {
      TCachePage& page = *dirty[first];
      size_t end = first + 1;
      if (pages_write_io_ && (page.flags_ & write_refused_flags_) == 0)
        while (end < dirty.size() && end - first < kCommitRunPages && follows(end)) ++end;
      if (end - first == 1) {
        write_io_(page.Buffer(), page.table_number_, page.flags_, page.address_, page.owner_);
      } else {
        buffers.clear();
        for (size_t i = first; i < end; ++i) buffers.push_back(dirty[i]->Buffer());
        pages_write_io_(buffers.data(), static_cast<uint32_t>(end - first), page.address_);
      }
      for (size_t i = first; i < end; ++i) {
        SetState(dirty[i], TCacheState::Clean);
        DropOldContent(dirty[i]);
      }
      first = end;
    }
  } catch (...) {
    // What was written may be undone by the file; nothing of the transaction stays cached.
    for (TCachePage* page : dirty) Forget(page);
    in_transaction_ = false;
    TrimCache();
    throw;
  }
  in_transaction_ = false;
  TrimCache();
}

void TCacheMgr::Rollback() {
  if (!in_transaction_) RaiseEngineError(10257, "TCacheMgr.Rollback", "", this);
  DirtyList(commit_pages_);
  for (TCachePage* page : commit_pages_) Forget(page);
  in_transaction_ = false;
  TrimCache();
}

void TCacheMgr::TrimCache() {
  int excess = Count() - static_cast<int>(capacity_);
  if (excess <= 0) return;
  // Victims in replacement order: Empty pages first, then the least recently used, walks'
  // pages first; they leave their lists and are then dropped together.
  std::vector<TCachePage*> victims;
  victims.reserve(static_cast<size_t>(excess));
  for (const TPageList* list : {&empty_, &walked_, &used_})
    for (TCachePage* page = list->oldest; page != nullptr && excess > 0; page = page->newer_)
      victims.push_back(page), --excess;
  for (TCachePage* page : victims) {
    Unlink(page);
    page->state_ = TCacheState::Empty;
  }
  DeleteWhere([](const THashCollectionItem* item) {
    return !static_cast<const TCachePage*>(item)->listed_ &&
           static_cast<const TCachePage*>(item)->state_ == TCacheState::Empty;
  });
}

// ---- TCacheBlock ----

void TCacheBlock::SetBlockSize(uint32_t size) {
  if (!Buffer.empty())
    RaiseEngineError(8581, "TCacheBlock.SetBlockSize",
                     "Cannot set Block size on opened cache Block");
  Size = size;
}

void TCacheBlock::Open() {
  if (Size == 0) RaiseEngineError(8581, "TCacheBlock.Open", "Object not initialized");
  Buffer.assign(Size, 0);
  State = TCacheState::Empty;
}

// ---- TCacheBlockMgr ----

void TCacheBlockMgr::Open() {
  if (!read_io_) RaiseEngineError(10065, "TCacheBlockMgr.Open", "ReadIO", this);
  if (!write_io_) RaiseEngineError(10065, "TCacheBlockMgr.Open", "WriteIO", this);
  blocks_.clear();
  hits_ = misses_ = 0;
}

void TCacheBlockMgr::StartTransaction() {
  Open();
  in_transaction_ = true;
}

TCacheBlockMgr::TRuns::iterator TCacheBlockMgr::FindBlock(uint32_t address, uint32_t owner,
                                                         bool touching) {
  auto it = blocks_.upper_bound(RunKey(owner, address));
  if (it == blocks_.begin()) return it;
  // Runs do not overlap, so only the last run starting at or before address can reach it.
  const auto before = std::prev(it);
  const TCacheBlock& run = before->second;
  const uint64_t run_end = uint64_t{run.Address} + run.Size;
  if (run.Owner == owner && (run_end > address || (touching && run_end == address)))
    return before;
  return it;
}

void TCacheBlockMgr::CheckTable(const TCacheBlock& block, uint32_t table_number,
                                const char* context) const {
  if (block.TableNumber != table_number)
    RaiseEngineError(8581, context, "CacheBlock invalid", this);
}

TCacheBlock& TCacheBlockMgr::AddBlock(uint32_t table_number, uint32_t count, uint32_t owner,
                                      uint32_t address) {
  TCacheBlock& block = blocks_[RunKey(owner, address)];
  block.SetBlockSize(count);
  block.Open();
  block.TableNumber = table_number;
  block.Address = address;
  block.Owner = owner;
  return block;
}

void TCacheBlockMgr::ReadBlock(void* buffer, uint32_t table_number, uint32_t count, uint32_t owner,
                               uint32_t address, uint8_t) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const uint64_t end = uint64_t{address} + count;
  uint64_t at = address;  // first byte not yet copied
  bool from_file = false;
  auto read_gap = [&](uint64_t up_to) {
    if (up_to <= at) return;
    read_io_(out + (at - address), static_cast<uint32_t>(up_to - at), static_cast<uint32_t>(at));
    from_file = true;
    at = up_to;
  };
  for (auto it = FindBlock(address, owner, false); StartsBefore(it, owner, end); ++it) {
    const TCacheBlock& run = it->second;
    CheckTable(run, table_number, "TCacheBlockMgr.ReadBlock");
    read_gap(run.Address);
    const uint64_t stop = std::min<uint64_t>(end, uint64_t{run.Address} + run.Size);
    std::memcpy(out + (at - address), run.Buffer.data() + (at - run.Address), stop - at);
    at = stop;
  }
  read_gap(end);
  if (from_file)
    ++misses_;
  else
    ++hits_;
}

void TCacheBlockMgr::WriteBlock(const void* buffer, uint32_t table_number, uint32_t count,
                                uint32_t owner, uint32_t address) {
  if (count == 0) return;
  const uint64_t end = uint64_t{address} + count;
  Assert(end <= uint64_t{UINT32_MAX} + 1, "Block write beyond the address space", kCacheMgrUnit);
  // The runs this write overlaps or touches: [first, last).
  const auto first = FindBlock(address, owner, true);
  auto last = first;
  uint64_t stop = end;
  for (; StartsBefore(last, owner, end + 1); ++last) {
    CheckTable(last->second, table_number, "TCacheBlockMgr.WriteBlock");
    stop = std::max<uint64_t>(stop, uint64_t{last->second.Address} + last->second.Size);
  }
  TCacheBlock* target;
  auto absorb = first;  // runs copied into the target and then dropped
  if (first != last && first->second.Address <= address) {
    target = &first->second;  // grows in place
    target->Buffer.resize(stop - target->Address);
    ++absorb;
  } else {
    target = &AddBlock(table_number, static_cast<uint32_t>(stop - address), owner, address);
  }
  for (auto it = absorb; it != last; ++it)
    std::memcpy(target->Buffer.data() + (it->second.Address - target->Address),
                it->second.Buffer.data(), it->second.Size);
  blocks_.erase(absorb, last);
  target->Size = static_cast<uint32_t>(target->Buffer.size());
  std::memcpy(target->Buffer.data() + (address - target->Address), buffer, count);
  target->State = TCacheState::Dirty;
}

void TCacheBlockMgr::Commit() {
  if (!in_transaction_) RaiseEngineError(10257, "TCacheBlockMgr.Commit", "", this);
  try {
    for (auto& [key, block] : blocks_) {
      if (block.State != TCacheState::Dirty) continue;
      write_io_(block.Buffer.data(), block.Size, block.Address);
      block.State = TCacheState::Clean;
    }
  } catch (...) {
    Clear();
    throw;
  }
  Clear();
}

void TCacheBlockMgr::DirtyRuns(std::vector<std::pair<uint32_t, uint32_t>>& runs) const {
  for (const auto& [key, block] : blocks_)
    if (block.State == TCacheState::Dirty) runs.emplace_back(block.Address, block.Size);
}

void TCacheBlockMgr::Rollback() {
  if (!in_transaction_) RaiseEngineError(10257, "TCacheBlockMgr.Rollback", "", this);
  Clear();
}

void TCacheBlockMgr::Clear() {
  blocks_.clear();
  in_transaction_ = false;
}
