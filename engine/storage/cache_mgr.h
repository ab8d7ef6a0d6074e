// Page and block caches between the page file (qvo_file.h) and the disk.
//
// TCacheMgr holds whole pages of table data in deciphered form, found through a hash on
// (owner, page address); a strongly enciphered page keeps its bytes as the file holds them
// and is deciphered chunk by chunk as its bytes are read (SetKeptReadIO). It takes memory for
// pages up to its working size (WorkingPages), which grows only for pages read again after
// they were given up, and then reuses the least recently used clean page's buffer; for
// strongly enciphered pages, which cost their deciphering to read again, up to its capacity.
// Outside
// a transaction it writes every change through at once; inside one it keeps changed
// pages as Dirty and grows for them, and writes them at Commit or forgets them at Rollback,
// after which it shrinks back to its size. Clean pages are replaced inside a transaction too
// once the cache is full, so that a long read keeps to the cache's size. Finding a page, using
// it and choosing the one to replace take constant time: Empty pages wait on a list of their
// own, and Clean pages on a list in order of use beside the hash; Dirty pages are listed too,
// so that a commit or rollback visits only the pages its transaction changed. A Clean page that a write
// inside a transaction changes for the first time keeps a copy of its content from before
// (OldContent), so that the commit's journal need not read the page back from the disk.
//
// TCacheBlockMgr exists only inside a transaction: it buffers raw byte runs (header and
// definition blocks) until Commit and forgets them at Rollback. Runs may overlap in any way:
// a read takes each byte from the latest write of it, or from the file when the transaction
// has not written it.
//
// Both caches move data through read and write routines given by their owner (the page
// file), which do the actual I/O and, for pages, the encryption. A commit whose routine
// fails forgets the whole transaction, leaves the cache out of transaction mode and raises.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/storage/base_hash.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/page_buffer_pool.h"

// State of a cached page or block.
enum class TCacheState : uint8_t {
  Empty = 0,  // no valid content
  Clean = 1,  // same content as on disk
  Dirty = 2,  // changed inside a transaction, not yet written
};

// Reads count bytes at address straight from the file, without a whole page, when the page's
// flags allow it (plain pages); false when the page has to be read whole.
using TRunReadIO = std::function<bool(uint8_t* buffer, uint32_t count, uint8_t flags,
                                      uint32_t address)>;
// Whether the count bytes at address are read out of a mapping of the file that holds them
// in memory already (a read then costs no system call).
using TMappedTest = std::function<bool(uint32_t address, uint32_t count)>;
// Reads the count pages from address on straight from the file into their buffers (one
// page each); returns the number of pages read whole from the first on (0: none, read the
// page alone).
using TPagesReadIO = std::function<uint32_t(uint8_t* const* buffers, uint32_t count,
                                            uint8_t flags, uint32_t address)>;
// Writes the count pages (one buffer each) to the file from address on, one after the other;
// raises when they cannot all be written.
using TPagesWriteIO =
    std::function<void(const uint8_t* const* buffers, uint32_t count, uint32_t address)>;
// One run of a batch of reads: count bytes at address into buffer.
struct TPieceRead {
  uint8_t* buffer = nullptr;
  uint32_t count = 0;
  uint32_t address = 0;
};
// Reads every run straight from the file, whole (raises when one cannot be), in as few
// system calls as it can.
using TPiecesReadIO = std::function<void(TPieceRead* pieces, size_t count)>;
// Tells the file that the pages at addresses[0..count) (ascending, each once) are about to be
// read, so that it can have them read from the disk together, ahead of the reads; a hint that
// changes nothing of what the reads give.
using TPagesAheadIO = std::function<void(const uint32_t* addresses, size_t count)>;
// Page I/O routines: buffer of one page, table number, flags, page address, owner.
using TPageReadIO = std::function<void(uint8_t* buffer, uint32_t table_number, uint8_t flags,
                                       uint32_t address, uint32_t owner)>;
using TPageWriteIO = std::function<void(const uint8_t* buffer, uint32_t table_number, uint8_t flags,
                                        uint32_t address, uint32_t owner)>;
// Reads an enciphered page's bytes as the file holds them into enciphered (a page's size),
// deciphering nothing. With compare set, enciphered holds what the page was read as before:
// returns true when the file holds just that still (the bytes deciphered from it hold).
using TKeptPageReadIO = std::function<bool(uint8_t* enciphered, bool compare,
                                           uint32_t table_number, uint8_t flags,
                                           uint32_t address)>;
// Deciphers the count bytes at offset of a page whose bytes as the file holds them are
// enciphered into the same places of buffer; first: the first bytes deciphered of the page
// since it was read.
using TDecipherIO = std::function<void(const uint8_t* enciphered, uint8_t* buffer,
                                       uint32_t offset, uint32_t count, uint32_t table_number,
                                       uint8_t flags, bool first)>;

// One cached page. Its key in the owner's hash is (owner value, page address).
class TCachePage : public THashCollectionItem {
 public:
  // Raises 8581 when the buffer exists.
  void SetPageSize(uint32_t page_size);
  // Allocates a buffer (freeing an old one); state Empty. Its bytes are left as the heap
  // hands them out: an Empty page's bytes mean nothing, and every way into a state with
  // content fills the page whole first (a read of it, or a write of all of it). Raises 8581
  // when the page size is 0.
  void Open();
  // Frees the buffer.
  void Close() { buffer_.reset(); }

  uint8_t* Buffer() { return buffer_.get(); }
  const uint8_t* Buffer() const { return buffer_.get(); }
  uint32_t Address() const { return address_; }
  uint32_t TableNumber() const { return table_number_; }
  uint32_t PageSize() const { return page_size_; }
  uint32_t Age() const { return age_; }
  TCacheState State() const { return state_; }
  uint8_t Flags() const { return flags_; }
  uint32_t Owner() const { return owner_; }

 private:
  friend class TCacheMgr;
  // One page, deciphered as far as deciphered_ says; null until Open.
  TPageBufferPool::TBuffer buffer_;
  // The page as the file held it when buffer_ was deciphered from it (TCacheMgr::SetKeptReadIO);
  // enciphered_valid_ says whether buffer_ still holds just that.
  TPageBufferPool::TBuffer enciphered_;  // a page, once the page is read so; else null
  bool enciphered_valid_ = false;
  // The chunks of buffer_ that hold their content (bit k: chunk k, TCacheMgr::chunk_shift_):
  // every one but while a page read through the kept routine waits for its bytes to be asked.
  uint64_t deciphered_ = ~uint64_t{0};
  // While Dirty: the page as it was before the transaction changed it (deciphered, as read
  // with old_flags_), when the cache held it then; else null.
  TPageBufferPool::TBuffer old_;
  uint8_t old_flags_ = 0;
  uint32_t address_ = 0;         // page address
  uint32_t table_number_ = 0;    // table the page was read or written for (weak-key salt)
  uint32_t page_size_ = 0;
  uint32_t age_ = 0;  // the cache's access counter at the last use
  TCacheState state_ = TCacheState::Empty;
  uint8_t flags_ = 0;   // flags of the last read or write
  uint32_t owner_ = 0;  // owner value (always 0 in this engine)
  // Links of the cache's list this page is on (Empty pages: the free list; Clean pages: the
  // list in order of use; Dirty pages: the list of the transaction's changes). Not owned.
  TCachePage* newer_ = nullptr;
  TCachePage* older_ = nullptr;
  bool listed_ = false;
  bool used_again_ = false;  // found in the cache since it was read
  // A Clean page a walk read and only walks used since: it waits on the walk's own list.
  bool walked_ = false;
};

// The page cache: owns its pages; found by (owner, page address) through the collection's hash.
class TCacheMgr : public THashCollection, public TErrorSender {
 public:
  TCacheMgr() = default;

  void SetReadIO(TPageReadIO read) { read_io_ = std::move(read); }
  // With a kept read routine, pages read with any of the kept flags (pages that are costly to
  // decipher) are read through it instead and keep their enciphered bytes beside them: a page
  // read again after it was given up unchanged (another program changed its table, but not
  // this page) is compared with those bytes and keeps its deciphered content when they agree.
  // Such a page is deciphered through decipher only as far as it is read: a read deciphers
  // the chunks of the page (a sixty-fourth of it each) its bytes lie in that are not
  // deciphered yet; whatever changes the page, keeps its old content or hands out the page
  // beyond the bytes asked for deciphers the rest of it first. A page of many rows read for a
  // few of them costs the deciphering of their bytes only.
  void SetKeptReadIO(TKeptPageReadIO read, TDecipherIO decipher, uint8_t kept_flags) {
    kept_read_io_ = std::move(read);
    decipher_io_ = std::move(decipher);
    kept_flags_ = kept_flags;
  }
  void SetWriteIO(TPageWriteIO write) { write_io_ = std::move(write); }
  // With a pages routine, a commit writes the changed pages that follow each other in the
  // file in one go (at most kCommitRunPages), not one by one; not pages written with any of
  // the refused flags (enciphered pages, enciphered one by one).
  void SetPagesWriteIO(TPagesWriteIO write, uint8_t refused_flags) {
    pages_write_io_ = std::move(write);
    write_refused_flags_ = refused_flags;
  }
  static constexpr uint32_t kCommitRunPages = 64;
  // With a run routine, ReadCache reads a run of less than a page that misses straight from
  // the file and keeps no page for it, unless the page looks wanted again: it missed lately
  // (a page read twice), or a page shortly before it missed just before and was used again
  // since (pages read in address order). Rows read in the order of an index then cost the
  // bytes of the row, not a page each, and leave the cache to the pages that are used again.
  void SetRunReadIO(TRunReadIO read) { run_read_io_ = std::move(read); }
  // With a test of what the file's mapping serves, a miss of a page the mapping serves (this
  // one, or a node page of a walk below) reads no run: the pages are in memory already, so a
  // run would only cost a system call and the places of pages the mapping does not serve. A
  // page read again lately comes into the cache whole, as any other: reads found in the cache
  // cost less than reads of the mapping.
  void SetMappedTest(TMappedTest test) { mapped_test_ = std::move(test); }
  // With a pages routine, a miss in such an address-order walk outside a transaction reads
  // the page and the pages after it that the cache holds nothing of in one go (at most
  // kWalkRunPages), and keeps them all, as if each had been read on its own; not for pages
  // read with any of the refused flags (enciphered pages, deciphered one by one).
  void SetPagesReadIO(TPagesReadIO read, uint8_t refused_flags) {
    pages_read_io_ = std::move(read);
    run_refused_flags_ = refused_flags;
  }
  static constexpr uint32_t kWalkRunPages = 16;
  // With a pieces routine, ReadCachePieces reads the runs it would read straight from the
  // file one by one together instead; not those read with any of the refused flags.
  void SetPiecesReadIO(TPiecesReadIO read, uint8_t refused_flags) {
    pieces_read_io_ = std::move(read);
    pieces_refused_flags_ = refused_flags;
  }
  // With an ahead routine, ReadCachePieces first hands it the pages of its pieces that the
  // cache does not hold with content for the table, when there are two or more: the reads
  // that follow, one by one, then find them read or on their way instead of each waiting for
  // the disk in turn. It changes nothing of what the cache reads, holds or counts.
  void SetPagesAheadIO(TPagesAheadIO ahead) { pages_ahead_io_ = std::move(ahead); }
  // The pages of the pieces (their addresses and counts; the buffers are not used) that the
  // cache does not hold with content for the table, ascending, each once, into pages; reads
  // and counts nothing.
  void PagesNotHeld(const TPieceRead* pieces, size_t count, uint32_t table_number,
                    uint32_t owner, std::vector<uint32_t>& pages);
  // While set, the reads are a walk's: a dataset stepping through its rows, reading each
  // row's record and blobs once. A miss of part of a page that the recent misses show to lie
  // in an address-order walk (the page missed lately, or a page up to kWalkRunPages before it
  // did and was used again since) then reads the page with the pages after it in one go, as
  // above, wherever that page lies in the walk; pages that are not read in address order keep
  // to the rules of any other read. Set through TWalkReadScope.
  void SetWalking(bool walking) { walking_ = walking; }
  bool Walking() const { return walking_; }
  // While set, the reads are a look-up's: one row found by its key. A miss of part of a page
  // the file's mapping does not serve reads the page whole and keeps it, where another read
  // would take the bytes alone: a row looked up is often edited next, which reads its page
  // again whole, and rows looked up one by one come back to pages read before. Set through
  // TLookUpReadScope.
  void SetLookingUp(bool looking_up) { looking_up_ = looking_up; }
  bool LookingUp() const { return looking_up_; }
  // Creates page_count empty pages of page_size bytes. Raises 10065 when a routine is
  // missing. REQUIRES: page_size is a power of two.
  void Open(uint32_t page_count, uint32_t page_size);
  // Frees every page and leaves transaction mode.
  void Close();

  // Copies count bytes at address (any position and length) out of the cache, reading
  // missing pages for table_number with flags.
  void ReadCache(void* buffer, uint32_t table_number, uint32_t count, uint32_t owner,
                 uint32_t address, uint8_t flags);
  // ReadCache for every piece, in their order and by its rules: a piece whose page the
  // cache holds is copied from it, and a miss is weighed as it would be (MissRead), reading
  // the page, or a run of pages, at once where ReadCache would. Only the pieces within one
  // page that ReadCache would read straight from the file (part page misses of plain pages)
  // wait, and are read together through the pieces routine at the end, each counted as a
  // miss. Without a pieces routine, or for its refused flags, simply ReadCache for each.
  void ReadCachePieces(TPieceRead* pieces, size_t count, uint32_t table_number, uint32_t owner,
                       uint8_t flags);
  // Copies count bytes into the cache at address; written through at once outside a
  // transaction, held as Dirty inside one.
  void WriteCache(const void* buffer, uint32_t table_number, uint32_t count, uint32_t owner,
                  uint32_t address, uint8_t flags);
  // The bytes at address inside their cached page, for reading or changing in place; valid
  // until the next use of the cache. Only the count bytes asked for are sure to be
  // deciphered. REQUIRES: the run lies within one page; a change made through the reference
  // stays within it and is reported with WriteCacheByRef before the page is written else.
  uint8_t* ReadCacheByRef(uint32_t table_number, uint8_t flags, uint32_t count, uint32_t owner,
                          uint32_t address);
  // The count bytes at address where the cache holds their page with content for
  // table_number: counted as a hit and used, as ReadCache would; valid until the next use of
  // the cache. Null, counting nothing, when the run leaves its page or the page is not held.
  const uint8_t* CachedBytes(uint32_t table_number, uint32_t count, uint32_t owner,
                             uint32_t address);
  // CachedBytes for the runs of count bytes at addresses[0..n), in their order, as far as
  // each is held (stops at the first that is not): the same hits and uses, but a page is
  // found once for the runs after each other in it. Returns how many runs were given; all
  // stay valid together until the next use of the cache.
  size_t CachedRuns(uint32_t table_number, uint32_t count, uint32_t owner,
                    const uint32_t* addresses, size_t n, const uint8_t** runs);
  // Reports the page holding address as changed after ReadCacheByRef.
  // REQUIRES: count equals the page size and the page is cached for table_number.
  void WriteCacheByRef(uint32_t table_number, uint32_t count, uint32_t owner, uint32_t address,
                       uint8_t flags);
  // Forgets the cached page at address (it leaves the hash).
  void InvalidatePage(uint32_t address, uint32_t owner);
  // Forgets table_number's clean pages, so they are read again; changes of the running
  // transaction are kept.
  void InvalidateTable(uint32_t table_number);
  // Forgets every clean page (after the file changed under the cache); changes of the
  // running transaction are kept.
  void InvalidateClean();
  // Deciphers the rest of every page deciphered only as far as it was read, and has pages
  // given up read anew: before the kept pages' cipher changes its key.
  void DecipherHeld();
  // Appends the addresses of the Dirty pages, in the order they were first changed.
  void DirtyPages(std::vector<uint32_t>& addresses) const;
  // The content the Dirty page at address had before the running transaction first changed
  // it, deciphered, with its table number and the flags it was read or written with; null
  // when the page is not Dirty or its old content was not at hand at that change (a page
  // written whole unread, or changed through ReadCacheByRef).
  const uint8_t* OldContent(uint32_t address, uint32_t owner, uint32_t& table_number,
                            uint8_t& flags) const;
  // The content the Dirty page at address will be written with, deciphered, with its table
  // number and flags; null when the page is not Dirty.
  const uint8_t* DirtyContent(uint32_t address, uint32_t owner, uint32_t& table_number,
                              uint8_t& flags) const;

  void StartTransaction() { in_transaction_ = true; }
  // Writes every Dirty page in address order. Raises 10257 without a transaction. When a
  // write fails, every page of the transaction is forgotten before the error goes on.
  void Commit();
  // Forgets every Dirty page. Raises 10257 without a transaction.
  void Rollback();
  bool InTransaction() const { return in_transaction_; }

  // Pages the cache holds outside a transaction: those created at Open, or as set since.
  uint32_t Capacity() const { return capacity_; }
  // A new capacity: a larger one adds pages as they are needed, a smaller one drops the
  // least recently used pages at once (after the transaction, when one runs).
  void SetCapacity(uint32_t page_count);
  uint32_t PageSize() const { return page_size_; }
  TCachePage* Page(int index) const { return static_cast<TCachePage*>(Items(index)); }
  uint64_t Hits() const { return hits_; }
  uint64_t Misses() const { return misses_; }
  // Runs of pages read in one go while the reads were a walk's (SetWalking).
  uint64_t WalkRuns() const { return walk_runs_; }
  // The Clean pages a walk read that only walks have used since (see kWalkKeptPages).
  uint32_t WalkedPages() const { return walked_.count; }
  // The pages a walk keeps to: a walk reads each row's pages once, and once the plain pages
  // it read (not enciphered ones) that nothing else has used since are this many, it reads
  // the next page it misses into the least recently used of them instead of into a page the
  // cache adds or takes from other reads. So a walk of a table of any size holds this much of
  // the cache (more than a walk's read-ahead batch spans) and leaves the rest to the pages
  // that are read again; memory the cache has not used yet is not taken (and handed out by
  // the system a page at a time) for pages read once. A page of the walk's that another read
  // uses joins the cache's others.
  static constexpr uint32_t kWalkKeptPages = 512;
  // The size the cache starts from: it takes memory for new pages up to its working size
  // and then reuses the buffers of the least recently used pages. A page read again that a
  // cache of at most the capacity would still hold (it was given up fewer pages ago than the
  // capacity leaves room for) grows the working size by a page, so the cache takes memory in
  // step with the reads it would have saved: pages read again and again (the index pages of
  // scattered look-ups, a set of rows used over and over) earn their room, while pages read
  // once (a write workload's records and blobs, each changed once, a delete working through
  // the table) leave it as it is and reuse warm memory instead of taking memory the system
  // hands out afresh at a page fault. The capacity stays the limit.
  static constexpr uint32_t kWorkingPages = 2048;
  // Pages the cache may take memory for now: at least kWorkingPages (or the capacity, when
  // smaller) and grown as pages read again after being given up ask for, at most the
  // capacity. Changed pages of a transaction are kept beyond it, as beyond the capacity.
  uint32_t WorkingPages() const { return std::min(working_, capacity_); }
  static_assert(kWalkKeptPages > kWalkRunPages, "a walk's run takes none of its own pages");

  std::string ClassName() const override { return "TCacheMgr"; }

 private:
  // The page cached under (owner, page address), or null.
  TCachePage* FindPage(uint32_t page_address, uint32_t owner) const;
  // A new Empty page.
  TCachePage* AddPage();
  uint32_t PageStart(uint32_t address) const { return address & page_mask_; }
  // A page to read page_address into: an Empty page; else, for a walk that holds
  // kWalkKeptPages, the least recently used of its pages; else a new page while the cache
  // holds fewer than its working size (WorkingPages), or than its capacity for a page read
  // through the kept routine (kept: a strongly enciphered page costs its deciphering, some
  // 70 us, to read again, against about a microsecond for a page of fresh memory); else the
  // least recently used Clean page, a walk's first; else (all pages changed in the
  // transaction) a new page. A page given up lately for room and wanted again grows the
  // working size first. It is out of the hash when returned.
  TCachePage* GetNextEmptyPage(uint32_t page_address, bool kept);
  // Notes the Clean page at page_address as given up for room now.
  void NoteGivenUp(uint32_t page_address);
  // Whether the page at page_address was given up for room so lately that a cache of at most
  // the capacity would hold it still; forgets it.
  bool GivenUpLately(uint32_t page_address);
  // Shrinks the cache back to its capacity, dropping Empty pages first and then the least
  // recently used ones.
  void TrimCache();
  // Whether a page read now with flags counts as a walk's (see kWalkKeptPages): while the
  // reads are a walk's, pages read plain. An enciphered page costs its deciphering to read
  // again, and stays as any other.
  bool WalksPage(uint8_t flags) const {
    return walking_ && (flags & (run_refused_flags_ | kept_flags_)) == 0;
  }
  // Moves the page to the list of its new state, as its newest; a Clean page to the walk's
  // list when walked (a page a walk reads).
  void SetState(TCachePage* page, TCacheState state, bool walked = false);
  // The intrusive lists: Empty pages (taken oldest first, so a new cache fills in collection
  // order), Clean pages by their last use (those of walks on a list of their own) and Dirty
  // pages by their first change.
  struct TPageList {
    TCachePage* newest = nullptr;
    TCachePage* oldest = nullptr;
    uint32_t count = 0;
  };
  void Link(TPageList& list, TCachePage* page);  // as the newest
  void Unlink(TCachePage* page);
  TPageList& ListOf(const TCachePage* page) {
    switch (page->state_) {
      case TCacheState::Empty: return empty_;
      case TCacheState::Clean: return page->walked_ ? walked_ : used_;
      default: return dirty_;
    }
  }
  // The Dirty pages into pages, in the order they were first changed.
  void DirtyList(std::vector<TCachePage*>& pages) const;
  // The page for (page address, table, owner), read when it is not a hit and need_content;
  // hit tells whether the cache held it with valid content for that table.
  TCachePage* LoadPage(uint32_t page_address, uint32_t table_number, uint32_t owner, uint8_t flags,
                       bool need_content, bool* hit = nullptr);
  // Makes the bytes [offset, offset + count) of a valid page hold their content: deciphers
  // the chunks they lie in that are not yet. Inline: every read asks.
  void Decipher(TCachePage* page, uint32_t offset, uint32_t count) {
    if (page->deciphered_ == all_chunks_ || count == 0) return;
    DecipherChunks(page, offset, count);
  }
  void DecipherWhole(TCachePage* page) { Decipher(page, 0, page_size_); }
  void DecipherChunks(TCachePage* page, uint32_t offset, uint32_t count);
  // Counts a use of a valid cached page.
  void Hit(TCachePage* page) {
    ++hits_;
    page->used_again_ = true;
  }
  // How a miss of part of the page at page_address reads it; notes the miss. In order of
  // what is read: the bytes asked for, the page, the page and the pages after it.
  // A node page (read whole in place) of a walk also reads on after a node page it read
  // shortly before: a walk's leaves are read a few at a time, ahead of the rows between them.
  // A miss of a page the file's mapping serves reads no more than the page.
  enum class TMissRead { Part, Whole, Walk };
  TMissRead MissRead(uint32_t page_address, uint32_t owner, bool node = false);
  // Notes the page at page_address as missed now.
  void NoteMiss(uint32_t page_address, uint32_t counter);
  // In an address-order walk: the page at page_address read with the pages after it up to
  // the first the cache holds with content, all kept Clean for table_number; null when that
  // cannot be done (the caller reads the page alone).
  TCachePage* LoadWalkRun(uint32_t page_address, uint32_t table_number, uint32_t owner,
                          uint8_t flags);
  // Before a Clean page's first change inside a transaction: keeps its content as OldContent.
  void KeepOldContent(TCachePage* page);
  // Gives the page's kept content back to the spare buffers.
  void DropOldContent(TCachePage* page);
  // Keys the page under (owner, address) and puts it into the hash.
  void PutInHash(TCachePage* page, uint32_t owner, uint32_t address);
  // Empties the page and takes it out of the hash.
  void Forget(TCachePage* page);
  // Marks the page as just used.
  void Touch(TCachePage* page);
  // ReadCache's work for the n bytes at offset of the page at page_address (within it):
  // with deferred, a run that would be read straight from the file goes there instead.
  void ReadPagePart(uint8_t* out, uint32_t table_number, uint32_t n, uint32_t owner,
                    uint32_t page_address, uint32_t offset, uint8_t flags,
                    std::vector<TPieceRead>* deferred);
  // After a change: Dirty inside a transaction, else written through and Clean (a failed
  // write forgets the page, since its buffer no longer matches the disk).
  void Changed(TCachePage* page, uint32_t table_number, uint32_t owner, uint32_t address,
               uint8_t flags);

  uint32_t capacity_ = 0;  // pages held outside a transaction
  uint32_t working_ = kWorkingPages;  // see WorkingPages
  // The pages given up lately for room, one slot each by a hash of the address: the page
  // address with bit 0 set (0: none) and given_up_ when it was given up.
  struct TGivenUp {
    uint32_t marked_address = 0;
    uint32_t at = 0;
  };
  static constexpr uint32_t kGivenUpSlots = uint32_t{1} << 15;  // a power of two
  std::vector<TGivenUp> given_up_pages_;
  TGivenUp& GivenUpSlot(uint32_t page_address);
  uint32_t given_up_ = 0;  // pages given up for room so far
  // A commit's or rollback's Dirty pages, and a commit's run of pages written together.
  std::vector<TCachePage*> commit_pages_;
  std::vector<const uint8_t*> commit_buffers_;
  uint32_t page_size_ = 0;
  uint32_t page_mask_ = 0;       // clears the offset bits of an address
  // A page is deciphered in chunks of 1 << chunk_shift_ bytes, at most 64 of them: all_chunks_
  // has a bit for each.
  uint32_t chunk_shift_ = 0;
  uint64_t all_chunks_ = ~uint64_t{0};
  uint32_t access_counter_ = 0;  // raised on every page use
  bool in_transaction_ = false;
  uint64_t misses_ = 0;  // statistics only
  uint64_t hits_ = 0;
  uint64_t walk_runs_ = 0;
  // Pages FindPage found lately, by a few bits of their address: each remembers the place and
  // identity of the page found, which is taken again only while it still stands there with
  // that identity and key. Each also remembers the last address it did not find: a miss is
  // mostly looked up again at once (whether a page is cached, then the read that loads it),
  // and stays a miss while no page has gone into the hash since (pages_hashed_).
  struct TFound {
    int index = -1;
    int id = -1;
    bool missed = false;
    uint32_t missed_address = 0;
    uint32_t missed_owner = 0;
    uint64_t missed_at = 0;  // pages_hashed_ at the miss
  };
  uint64_t pages_hashed_ = 0;  // raised whenever a page goes into the hash under a key
  static constexpr uint32_t kFoundSlots = 256;
  mutable std::array<TFound, kFoundSlots> found_{};
  // FindPage past what found remembers: the page in the hash, remembered in found.
  TCachePage* FindPageInHash(uint32_t page_address, uint32_t owner, TFound& found) const;
  TPageList empty_;  // the Empty pages
  TPageList used_;   // the Clean pages by their last use, but for the walks'
  TPageList walked_;  // the Clean pages walks read and only walks used, by their last use
  TPageList dirty_;  // the Dirty pages by their first change
  TPageWriteIO write_io_;
  TPagesWriteIO pages_write_io_;
  uint8_t write_refused_flags_ = 0;
  TPageReadIO read_io_;
  TKeptPageReadIO kept_read_io_;
  TDecipherIO decipher_io_;
  uint8_t kept_flags_ = 0;
  TRunReadIO run_read_io_;
  TMappedTest mapped_test_;
  TPagesReadIO pages_read_io_;
  uint8_t run_refused_flags_ = 0;
  TPiecesReadIO pieces_read_io_;
  uint8_t pieces_refused_flags_ = 0;
  std::vector<TPieceRead> deferred_;  // ReadCachePieces' runs read together
  TPagesAheadIO pages_ahead_io_;
  std::vector<uint32_t> ahead_pages_;  // ReadCachePieces' pages not held, for pages_ahead_io_
  // Hands pages_ahead_io_ the pages of the pieces that the cache does not hold with content
  // for table_number, when there are two or more.
  void AskPagesAhead(const TPieceRead* pieces, size_t count, uint32_t table_number,
                     uint32_t owner);
  // The pages missed lately, one slot each by a hash of the address: the page address with
  // bit 0 set (0: none) and the miss count when it missed.
  struct TRecentMiss {
    uint32_t marked_address = 0;
    uint32_t miss = 0;
  };
  static constexpr uint32_t kRecentSlots = 1024;   // a power of two
  static constexpr uint32_t kRecentWindow = 512;   // misses a page counts as recent
  // A page within this many pages after one that missed in the last kNeighbourWindow misses
  // and, cached, was used again since, is read whole too: a walk in address order (a table's
  // pages come in groups, records and blob blocks side by side; a row's record and blob pages
  // are neighbours as well, hence "used again").
  static constexpr uint32_t kNeighbourPages = 4;
  static constexpr uint32_t kNeighbourWindow = 64;
  std::vector<TRecentMiss> recent_misses_;
  // The slot of recent_misses_ the page at page_address goes to.
  TRecentMiss& RecentMiss(uint32_t page_address);
  uint32_t miss_counter_ = 0;
  bool walking_ = false;  // the reads are a walk's (SetWalking)
  bool looking_up_ = false;  // the reads are a look-up's (SetLookingUp)
};

// The same few pages are found over and over (a node read, changed and written, a record and
// its blob): the page found last for these address bits is tried before the hash, by its
// place and identity, since pages may have been dropped or taken for another address since;
// so is the address missed last for them. Inline: every read and write of a page asks.
inline TCachePage* TCacheMgr::FindPage(uint32_t page_address, uint32_t owner) const {
  TFound& found = found_[((page_address >> 12) ^ (owner * 0x9E3779B1u)) % kFoundSlots];
  if (found.index >= 0 && found.index < Count()) {
    TCachePage* last = Page(found.index);
    if (last->ID() == found.id && last->Hashed() && last->address_ == page_address &&
        last->owner_ == owner)
      return last;
  }
  if (found.missed && found.missed_at == pages_hashed_ && found.missed_address == page_address &&
      found.missed_owner == owner)
    return nullptr;
  return FindPageInHash(page_address, owner, found);
}

// Marks the page cache's reads as a walk's (TWalkReadScope) or a look-up's
// (TLookUpReadScope) for its lifetime, and gives the cache its earlier mark back at its end.
// Without a cache (tables in memory) it does nothing.
template <bool (TCacheMgr::*Marked)() const, void (TCacheMgr::*Mark)(bool)>
class TReadKindScope {
 public:
  explicit TReadKindScope(TCacheMgr* cache) : cache_(cache) {
    if (cache_ == nullptr) return;
    was_marked_ = (cache_->*Marked)();
    (cache_->*Mark)(true);
  }
  ~TReadKindScope() {
    if (cache_ != nullptr) (cache_->*Mark)(was_marked_);
  }
  TReadKindScope(const TReadKindScope&) = delete;
  TReadKindScope& operator=(const TReadKindScope&) = delete;

 private:
  TCacheMgr* cache_;
  bool was_marked_ = false;
};
using TWalkReadScope = TReadKindScope<&TCacheMgr::Walking, &TCacheMgr::SetWalking>;
using TLookUpReadScope = TReadKindScope<&TCacheMgr::LookingUp, &TCacheMgr::SetLookingUp>;

// Raw block I/O routines: buffer, byte count, file address.
using TBlockReadIO = std::function<void(uint8_t* buffer, uint32_t count, uint32_t address)>;
using TBlockWriteIO = std::function<void(const uint8_t* buffer, uint32_t count, uint32_t address)>;

// One buffered raw run.
class TCacheBlock {
 public:
  // Raises 8581 when the buffer exists.
  void SetBlockSize(uint32_t size);
  // Allocates a zero-filled buffer in state Empty; raises 8581 when the size is 0.
  void Open();
  void Close() { Buffer.clear(); }

  std::vector<uint8_t> Buffer;  // the run's bytes
  uint32_t Address = 0;
  uint32_t TableNumber = 0;  // always 0 in this engine
  uint32_t Size = 0;
  TCacheState State = TCacheState::Empty;
  uint8_t Flags = 0;   // always 0
  uint32_t Owner = 0;  // always 0
};

// The block cache of one transaction. Owns its runs, ordered by (owner, address); runs of
// one owner never overlap or touch, since a write that reaches one or more of them merges
// them into one. So any byte range may be read or written, whatever was buffered before.
class TCacheBlockMgr : public TErrorSender {
 public:
  void SetReadIO(TBlockReadIO read) { read_io_ = std::move(read); }
  void SetWriteIO(TBlockWriteIO write) { write_io_ = std::move(write); }
  // Raises 10065 when a routine is missing; otherwise starts buffering.
  void StartTransaction();
  // Copies count bytes at address out: the bytes buffered runs hold from them, the others
  // straight from the file. Raises 8581 when a run holding some of the bytes was buffered
  // for another table number.
  void ReadBlock(void* buffer, uint32_t table_number, uint32_t count, uint32_t owner,
                 uint32_t address, uint8_t flags);
  // Buffers count bytes for address as Dirty: they replace what the runs held there, and
  // the runs they overlap or touch become one. Raises 8581 when such a run was buffered for
  // another table number. REQUIRES: the range ends within the 32-bit address space.
  void WriteBlock(const void* buffer, uint32_t table_number, uint32_t count, uint32_t owner,
                  uint32_t address);
  // Writes every Dirty run once, in (owner, address) order, then forgets all. Raises 10257
  // without a transaction; a failed write forgets all runs and ends the transaction too.
  void Commit();
  // Forgets every run. Raises 10257 without a transaction.
  void Rollback();
  // Forgets every run and ends the transaction.
  void Clear();
  // Appends the start address and length of every Dirty run, in address order.
  void DirtyRuns(std::vector<std::pair<uint32_t, uint32_t>>& runs) const;
  bool InTransaction() const { return in_transaction_; }
  // Number of separate runs buffered.
  int Count() const { return static_cast<int>(blocks_.size()); }
  // Reads served wholly from the runs, and reads that needed the file.
  uint64_t Hits() const { return hits_; }
  uint64_t Misses() const { return misses_; }

  std::string ClassName() const override { return "TCacheBlockMgr"; }

 private:
  using TRuns = std::map<uint64_t, TCacheBlock>;  // keyed by RunKey(owner, address)

  static uint64_t RunKey(uint32_t owner, uint32_t address) {
    return (uint64_t{owner} << 32) | address;
  }
  void Open();
  // The first run of owner that ends after address (or at it, when touching counts), or
  // the first run after that point; the caller checks owner and start.
  TRuns::iterator FindBlock(uint32_t address, uint32_t owner, bool touching);
  // A new zero-filled run of count bytes at address.
  TCacheBlock& AddBlock(uint32_t table_number, uint32_t count, uint32_t owner, uint32_t address);
  // Whether it is a run of owner that starts before end.
  bool StartsBefore(TRuns::const_iterator it, uint32_t owner, uint64_t end) const {
    return it != blocks_.end() && it->second.Owner == owner && it->second.Address < end;
  }
  void CheckTable(const TCacheBlock& block, uint32_t table_number, const char* context) const;

  uint64_t misses_ = 0;
  uint64_t hits_ = 0;
  TBlockWriteIO write_io_;
  TBlockReadIO read_io_;
  bool in_transaction_ = false;
  TRuns blocks_;  // owned runs
};
