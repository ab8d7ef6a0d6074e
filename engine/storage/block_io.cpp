// Block interfaces: the layer between the disk manager's pages and the record, index, blob
// and table-header layers. The disk interface cuts page requests into fixed block slots and
// keeps freed slots on a list inside the blocks; the memory interface keeps blocks on the
// heap under handles; the blob interface chains blocks for values of any length. Every
// length and link read back from the file is checked before it is used.
#include "engine/storage/block_io.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <optional>

#include "engine/storage/binary_le.h"
#include "engine/storage/cache_mgr.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/disk_mgr.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"

namespace {

// A free run is a row of adjacent unused blocks described by the first 16 bytes of its first
// block: eight zero bytes, the address of the next run (0 ends the list), then the number of
// blocks in this run, itself included.
constexpr uint32_t kRunNextOffset = 8;
constexpr uint32_t kRunCountOffset = 12;
constexpr uint32_t kRunHeaderSize = 16;

}  // namespace

// ---- the base interface ----

void TBaseIOInterface::Open() { map_value_ = static_cast<uint16_t>(table_number_ * 16 + usage_); }

// The base class stores nothing itself, so the operations here that only raise 10065 must be
// overridden by an interface that is to support them.
void TBaseIOInterface::Empty(bool) { RaiseEngineError(10065, "TBaseIOInterface.Empty", "", this); }

uint32_t TBaseIOInterface::AllocateNewAddress(uint32_t, const void*) {
  RaiseEngineError(10065, "TBaseIOInterface.AllocateNewAddress", "", this);
}

void TBaseIOInterface::ReleaseBlock(uint32_t, uint32_t) {
  RaiseEngineError(10065, "TBaseIOInterface.ReleaseBlock", "", this);
}

void TBaseIOInterface::WriteBlock(uint32_t, uint32_t, const void*) {
  RaiseEngineError(10065, "TBaseIOInterface.WriteBlock", "", this);
}

// Fallback for interfaces that cannot change part of a block: reads the whole block, patches the
// copy and writes it back through the virtual ReadBlock and WriteBlock, so it costs a full read
// and a full write.
void TBaseIOInterface::WriteBlockPart(uint32_t address, uint32_t block_length, uint32_t offset,
                                      uint32_t length, const void* data) {
  // The offset is tested first so that the subtraction cannot wrap. With a block of 64 bytes and
  // offset 60, a length of 4 passes and a length of 8 fails.
  Assert(offset <= block_length && length <= block_length - offset,
         "Block part beyond the block", "blockio");
  std::vector<uint8_t> block(block_length);
  ReadBlock(address, block_length, block.data());
  std::memcpy(block.data() + offset, data, length);
  WriteBlock(address, block_length, block.data());
}

// Reads the pieces one after another. If one raises, the pieces before it are already in their
// buffers and those after it are untouched.
void TBaseIOInterface::ReadBlocks(TPieceRead* pieces, size_t count) {
  for (size_t i = 0; i < count; ++i) ReadBlock(pieces[i].address, pieces[i].count, pieces[i].buffer);
}

void TBaseIOInterface::WriteBlockHeader(uint32_t, uint32_t, const void*) {
  RaiseEngineError(10065, "TBaseIOInterface.WriteBlockHeader", "", this);
}

// ---- the disk interface ----

void TDiskIOInterface::Open() {
  const char* context = "TDiskIOInterface.Open";
  if (disk_mgr_ == nullptr)
    RaiseEngineError(8581, context, "Unable to open Disk IOInterface - DiskMgr is null", this);
  if (usage_ == 0)
    RaiseEngineError(8581, context, "Unable to open Disk IOInterface - Usage is not set", this);
  if (block_size_ == 0)
    RaiseEngineError(8581, context, "Unable to open Disk IOInterface - Block size is 0", this);
  // The free-run header needs 16 bytes of a block.
  if (block_size_ < kRunHeaderSize)
    RaiseEngineError(8581, context, "Unable to open Disk IOInterface - Block size is too small",
                     this);
  // The scratch room holds two blocks: AllocateNewAddress keeps the header block of the free run
  // in the first half and builds the new contents in the second. Opening again without Close keeps
  // the room and only logs.
  if (scratch_.empty())
    scratch_.assign(2 * size_t{block_size_}, 0);
  else
    DBLogger().AddLog("DiskInterface",
                      Format("Open- BlockSize %u FirstEmpty %u", block_size_, first_empty_));
  TBaseIOInterface::Open();
}

// An empty scratch buffer is what marks the interface as closed: AllocateNewAddress asserts on it,
// and the next Open fills it again.
void TDiskIOInterface::Close() {
  scratch_.clear();
  scratch_.shrink_to_fit();
}

// Takes the head of the free list from this interface's item in the global header, reading the
// header first if it is not loaded. An item number of 0 means the interface is not global and its
// head must come from elsewhere.
void TDiskIOInterface::LoadFirstEmpty() {
  if (header_item_ == 0)
    RaiseEngineError(8581, "TDiskIOInterface.AllocateNewAddress",
                     "Unable to get a global first empty. Not a global interface", this);
  TGlobalHdr* header = disk_mgr_->GlobalHdr();
  if (!header->Loaded()) disk_mgr_->ReadHeader();
  first_empty_ = header->GlobalInterfaceGetHdrItem(header_item_);
  first_empty_valid_ = true;
}

// Refuses a head that was not validated, so that a stale value cannot replace the list head kept
// in the global header.
void TDiskIOInterface::SaveFirstEmpty() {
  if (!first_empty_valid_)
    RaiseEngineError(8581, "TDiskIOInterface.ReleaseBlock",
                     "Attempt to write non validated first empty to global header", this);
  disk_mgr_->GlobalHdr()->SetHdrItem(first_empty_, header_item_);
}

// Works out how a request of pages is cut up. Example: if length and block size are 600 and the
// request comes to one page of 4096, used is 600 and spare is (4096 - 600) / 600 = 5 blocks; the
// last 496 bytes are too short for a block and stay unused.
TDiskIOInterface::TRequestGeometry TDiskIOInterface::RequestGeometry(uint32_t length) const {
  TRequestGeometry geometry;
  const uint32_t page_size = disk_mgr_->PageSize();
  geometry.request = GetBestPageRequestSize(length, page_size);
  geometry.pages = geometry.request / page_size;
  geometry.used = (length + block_size_ - 1) / block_size_ * block_size_;
  geometry.spare = (geometry.request - geometry.used) / block_size_;
  return geometry;
}

// Judges the run at first_empty_ by the header just read from it. AllocateNewAddress calls this
// before it writes anything, so a damaged list raises while the blocks are still as they were.
void TDiskIOInterface::CheckFreeRun(const uint8_t* run, uint32_t next, uint32_t count) const {
  // A run starts with eight zero bytes (no record, node or blob block does), never reaches
  // past one request of pages, and its successor is another block of the file.
  const uint32_t most = std::max<uint32_t>(
      1, GetBestPageRequestSize(block_size_, disk_mgr_->PageSize()) / block_size_);
  // The file's size is asked for (a system call) only when there is a successor to check.
  auto beyond_file = [&] {
    const int64_t file_size = disk_mgr_->File().FileSize();
    return file_size < 0 || next >= file_size;
  };
  // A successor equal to the run itself would hand out the same blocks again. A successor of 0 is
  // the normal end of the list and skips the size check; a file size that cannot be had (negative)
  // counts as beyond the file.
  if (GetLE32(run) != 0 || GetLE32(run + 4) != 0 || count == 0 || count > most ||
      next == first_empty_ || (next != 0 && beyond_file())) {
    RaiseDamageError(kErrCorruptFile, "TDiskIOInterface.AllocateNewAddress", label_, first_empty_,
                     "free block list is corrupt (next %u, count %u)", next, count);
  }
}

// Finds room in one of three ways: the first block of the first free run, a page of its own when
// length is exactly one page, or a new request of pages whose unused blocks become the new free
// run.
uint32_t TDiskIOInterface::AllocateNewAddress(uint32_t length, const void* data) {
  const char* context = "TDiskIOInterface.AllocateNewAddress";
  if (length > block_size_)
    RaiseEngineError(8581, context, "Block request sizes < block size", this);
  Assert(!scratch_.empty(), "Disk IOInterface is not open", "blockio");
  const bool global = header_item_ != 0;
  std::unique_ptr<TDiskMgr::THeaderWriteScope> scope;
  if (global) {
    // The scope lives until the method returns, so loading the list head, changing the list and
    // saving the head again all happen within one header write scope.
    scope = std::make_unique<TDiskMgr::THeaderWriteScope>(*disk_mgr_);
    LoadFirstEmpty();
  } else if (!first_empty_valid_) {
    RaiseEngineError(8581, context, "DiskIOInterface - non global first empty not set", this);
  }
  uint32_t result;
  const uint32_t page_size = disk_mgr_->PageSize();
  if (first_empty_ != 0) {
    const uint32_t c = first_empty_;
    uint8_t* run = scratch_.data();
    uint8_t* block = scratch_.data() + block_size_;
    // The run's header must be read before the new contents are written, because they go over the
    // very block that holds it.
    disk_mgr_->ReadBytes(c, block_size_, run, flags_, table_number_);
    const uint32_t next = GetLE32(run + kRunNextOffset);
    const uint32_t count = GetLE32(run + kRunCountOffset);
    CheckFreeRun(run, next, count);
    // Clears what an earlier allocation left in the scratch block, so that a value shorter than
    // the block is followed by zeros.
    std::memset(block, 0, block_size_);
    std::memcpy(block, data, length);
    disk_mgr_->WriteBytes(c, block_size_, block, flags_, table_number_);
    if (count > 1) {
      // The run shrinks from the front: its header moves to the next block with a count one lower
      // and the same successor. Example: a run of 3 blocks of 512 bytes at 8192 gives out 8192 and
      // becomes a run of 2 at 8704. With a count of 1 the run is used up and its successor becomes
      // the head.
      PutLE32(run + kRunCountOffset, count - 1);
      disk_mgr_->WriteBytes(c + block_size_, block_size_, run, flags_, table_number_);
      first_empty_ = c + block_size_;
    } else {
      first_empty_ = next;
    }
    result = c;
  } else if (length == page_size) {
    result = disk_mgr_->AllocatePages(table_number_, flags_, data, 1, usage_);
  } else {
    const TRequestGeometry geometry = RequestGeometry(length);
    // The list was empty here, so the zero-filled request already has the right eight leading
    // zeros and successor 0 for the spare run; only its count has to be set. Example: a 4096-byte
    // request with blocks of 512 and a length of 512 puts the count 7 into the second block.
    std::vector<uint8_t> request(geometry.request, 0);
    std::memcpy(request.data(), data, length);
    if (geometry.spare > 0) PutLE32(request.data() + geometry.used + kRunCountOffset, geometry.spare);
    result = disk_mgr_->AllocatePages(table_number_, flags_, request.data(), geometry.pages, usage_);
    if (geometry.spare > 0) first_empty_ = result + geometry.used;
  }
  // The head is saved last. If a read or write above raises, the item in the global header has not
  // been touched.
  if (global) SaveFirstEmpty();
  return result;
}

// Gives back whole pages to the disk manager or puts the blocks at the front of the free list.
// length must cover what was allocated at address, since it alone decides how many blocks are
// freed.
void TDiskIOInterface::ReleaseBlock(uint32_t address, uint32_t length) {
  const bool global = header_item_ != 0;
  std::unique_ptr<TDiskMgr::THeaderWriteScope> scope;
  if (global) {
    scope = std::make_unique<TDiskMgr::THeaderWriteScope>(*disk_mgr_);
    LoadFirstEmpty();
  } else if (!first_empty_valid_) {
    RaiseEngineError(8581, "TDiskIOInterface.ReleaseBlock",
                     "DiskIOInterface - non global first empty not set", this);
  }
  const uint32_t page_size = disk_mgr_->PageSize();
  // Only a page-aligned range of full pages can leave the table; anything else shares a page with
  // other blocks and has to go on the free list.
  if (length >= page_size && address % page_size == 0 && length % page_size == 0) {
    disk_mgr_->FreePages(address, length / page_size);
  } else {
    // Rounds up to whole blocks: 1000 bytes with blocks of 512 free 2 blocks. A length of 0 still
    // frees one.
    const uint32_t blocks = std::max<uint32_t>(1, (length + block_size_ - 1) / block_size_);
    // The block stays zero between releases but for the run's link and count, which each
    // release sets for the first block and clears for the others.
    std::vector<uint8_t>& zero = released_;
    if (zero.size() != block_size_) zero.assign(block_size_, 0);
    // The new run points at the old head, so the blocks released last are the first to be
    // allocated again.
    PutLE32(zero.data() + kRunNextOffset, first_empty_);
    PutLE32(zero.data() + kRunCountOffset, blocks);
    disk_mgr_->WriteBytes(address, block_size_, zero.data(), flags_, table_number_);
    // Blocks after the first carry no header of their own. AllocateNewAddress writes one into each
    // when it becomes the first of the run.
    PutLE32(zero.data() + kRunNextOffset, 0);
    PutLE32(zero.data() + kRunCountOffset, 0);
    for (uint32_t i = 1; i < blocks; ++i)
      disk_mgr_->WriteBytes(address + i * block_size_, block_size_, zero.data(), flags_,
                            table_number_);
    first_empty_ = address;
  }
  if (global) SaveFirstEmpty();
}

// The remembered head may lie in a page just released, so it is marked invalid. A global interface
// loads it again from the header; any other raises in AllocateNewAddress and ReleaseBlock until
// its head is set anew.
void TDiskIOInterface::Empty(bool match_usage) {
  disk_mgr_->ReleaseTablePages(table_number_, usage_, match_usage);
  first_empty_valid_ = false;
}

void TDiskIOInterface::WriteBlock(uint32_t address, uint32_t length, const void* data) {
  disk_mgr_->WriteBytes(address, length, data, flags_, table_number_);
}

void TDiskIOInterface::WriteBlockPart(uint32_t address, uint32_t block_length, uint32_t offset,
                                      uint32_t length, const void* data) {
  // Without page caching for these flags the part is written by reading and rewriting the whole
  // block; with it, only the changed bytes are passed on.
  if ((flags_ & kPageCached) == 0) {
    TBaseIOInterface::WriteBlockPart(address, block_length, offset, length, data);
    return;
  }
  Assert(offset <= block_length && length <= block_length - offset,
         "Block part beyond the block", "blockio");
  disk_mgr_->WriteBytes(address + offset, length, data, flags_, table_number_);
}

void TDiskIOInterface::WriteBlockHeader(uint32_t address, uint32_t length, const void* data) {
  WriteBlock(address, length, data);
}

// Copies from the page cache when the block is there and goes to the disk manager otherwise. A
// failed read of a block past the end of the file is raised as file damage instead of the plain
// read error.
void TDiskIOInterface::ReadBlock(uint32_t address, uint32_t length, void* buffer) {
  if (const uint8_t* cached = CachedBlock(address, length)) {
    std::memcpy(buffer, cached, length);
    return;
  }
  try {
    disk_mgr_->ReadBytes(address, length, buffer, flags_, table_number_);
  } catch (const EQvoDatabaseError& error) {
    ReportReadBeyondFile(error, address, length);
    throw;
  }
}

void TDiskIOInterface::ReadBlocks(TPieceRead* pieces, size_t count) {
  try {
    disk_mgr_->ReadPieces(pieces, count, flags_, table_number_);
  } catch (const EQvoDatabaseError& error) {
    // The error does not tell which piece failed, so each is tested. The first one beyond the file
    // raises the damage error; if none is, the original error goes on.
    for (size_t i = 0; i < count; ++i) ReportReadBeyondFile(error, pieces[i].address, pieces[i].count);
    throw;
  }
}

// Returns 0 when no disk manager is set, so this may be called before the interface is set up.
size_t TDiskIOInterface::AskBlocksAhead(const TPieceRead* pieces, size_t count) {
  return disk_mgr_ != nullptr ? disk_mgr_->AskPiecesAhead(pieces, count, flags_, table_number_)
                              : 0;
}

// Called from a catch block: either raises a damage error in place of the given one or returns,
// and the caller then rethrows the original.
void TDiskIOInterface::ReportReadBeyondFile(const EQvoDatabaseError& error, uint32_t address,
                                            uint32_t length) const {
  // The pages the block lies in, read whole, must be in the file.
  const uint64_t page = disk_mgr_->PageSize();
  // Computed in 64 bits, since an address near 4 GiB plus the length would wrap in 32. Example:
  // 512 bytes at 8000 with pages of 4096 end at 8512, which rounds up to 12288, so the file must
  // have that many bytes.
  const uint64_t end = (uint64_t{address} + length + page - 1) / page * page;
  const int64_t size = disk_mgr_->File().FileSize();
  if (error.ErrorCode() == 9217 && size >= 0 && end > static_cast<uint64_t>(size)) {
    RaiseDamageError(kErrCorruptFile, "TDiskIOInterface.ReadBlock", label_, address,
                     "a block of %u bytes beyond the end of the file (%lld bytes)", length,
                     static_cast<long long>(size));
  }
}

void TDiskIOInterface::ReadBlockHeader(uint32_t address, uint32_t length, void* buffer) {
  ReadBlock(address, length, buffer);
}

// Hands out a pointer to the bytes in place instead of a copy. A caller that changes them must
// report it through WriteBlockByRef, which passes no data of its own.
uint8_t* TDiskIOInterface::ReadBlockByRef(uint32_t address, uint32_t length) {
  try {
    return disk_mgr_->ReadBytesByRef(address, length, flags_, table_number_);
  } catch (const EQvoDatabaseError& error) {
    ReportReadBeyondFile(error, address, length);
    throw;
  }
}

// Null means the block cannot be had without a read; ReadBlock and the blob chains then read it
// into a buffer.
const uint8_t* TDiskIOInterface::CachedBlock(uint32_t address, uint32_t length) {
  return disk_mgr_->CachedBytes(address, length, flags_, table_number_);
}

size_t TDiskIOInterface::CachedBlocks(const uint32_t* addresses, size_t count, uint32_t length,
                                      const uint8_t** blocks) {
  return disk_mgr_->CachedRuns(addresses, count, length, flags_, table_number_, blocks);
}

// True when the flags let pages be cached and the block lies within one page. With pages of 4096,
// a block at offset 3584 of its page passes with 512 bytes and fails with 1024. Testing page for 0
// comes first because it is the divisor.
bool TDiskIOInterface::ReadsByRef(uint32_t address, uint32_t length) const {
  if (disk_mgr_ == nullptr || !disk_mgr_->File().CachesPages(flags_)) return false;
  const uint32_t page = disk_mgr_->PageSize();
  return page != 0 && length <= page - address % page;
}

void TDiskIOInterface::WriteBlockByRef(uint32_t address, uint32_t length) {
  disk_mgr_->WriteBytesByRef(address, length, flags_, table_number_);
}

void TDiskIOInterface::ListBlocks(std::vector<uint32_t>& list) {
  disk_mgr_->ListAllocatedFixedBlocks(block_size_, table_number_, list, usage_);
}

// Takes the table from the caller, which need not be the table this interface works on.
void TDiskIOInterface::InvalidateCache(uint32_t table) {
  disk_mgr_->File().PageCache().InvalidateTable(table);
}

// An upper bound for the number of blocks, with one added for a partial block at the end: 10000
// bytes with blocks of 512 give 19 + 1 = 20. When the size cannot be had, the full reach of 32-bit
// addresses is assumed.
uint64_t TDiskIOInterface::BlockLimit() {
  const int64_t size = disk_mgr_->File().FileSize();
  return (size < 0 ? uint64_t{1} << 32 : static_cast<uint64_t>(size)) / block_size_ + 1;
}

// ---- the memory interface ----

namespace {

// Blocks are cut from chunks that double from the first size to the largest, so that a small
// table (a one-row query result) stays small; a block over a quarter of the largest chunk gets
// a chunk of its own.
constexpr size_t kFirstChunkSize = size_t{1} << 12;
// Chunks normally grow 4096, 8192, 16384, 32768, 65536 and then stay at that size. Blocks that
// need more than 16384 bytes go to a chunk of their own.
constexpr size_t kChunkSize = size_t{1} << 16;
// Blocks start on this boundary.
constexpr size_t kBlockAlignment = 8;

// One counter shared by the blocks of every memory interface. It serves only as a change number
// and orders no other memory, so relaxed access is enough.
std::atomic<uint64_t> memory_block_changes{1};

void NoteMemoryBlockChange() { memory_block_changes.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// Two equal results mean that no change was noted in between. Bytes changed through a
// ReadBlockByRef pointer count only once WriteBlockByRef is called.
uint64_t MemoryBlockChanges() { return memory_block_changes.load(std::memory_order_relaxed); }

// Pointers handed out by ReadBlockByRef end with the chunks, so the destruction counts as a change
// too.
TMemoryIOInterface::~TMemoryIOInterface() { NoteMemoryBlockChange(); }

// Returns room for a block with whatever bytes it happens to hold; the caller must fill it.
// Released room is reused only for a block of exactly the same length, the latest released first.
uint8_t* TMemoryIOInterface::TakeRoom(uint32_t length) {
  // A table that never gave a block back (a result being filled) has no room to look in.
  if (!free_room_.empty()) {
    const auto reused = free_room_.find(length);
    if (reused != free_room_.end() && !reused->second.empty()) {
      uint8_t* room = reused->second.back();
      reused->second.pop_back();
      return room;
    }
  }
  // Rounds up to the alignment, so 13 bytes take 16. A block of length 0 still takes 8, which
  // gives it a pointer that is not null; a null pointer marks a released slot.
  const size_t needed = std::max<size_t>(
      kBlockAlignment, (static_cast<size_t>(length) + kBlockAlignment - 1) & ~(kBlockAlignment - 1));
  if (needed > kChunkSize / 4) {  // a chunk of its own
    large_.push_back(std::make_unique_for_overwrite<uint8_t[]>(needed));
    return large_.back().get();
  }
  // What is left of the previous chunk is abandoned. Taking the maximum with needed matters for
  // early chunks: a first block of 10000 bytes gets a chunk of 10000, not 4096. Existing chunks
  // are not resized, so pointers to their blocks stay valid.
  if (chunks_.empty() || chunk_used_ + needed > chunk_size_) {
    // Every block is filled by its allocation, so the chunk needs no clearing.
    chunk_size_ = std::max(needed, std::min(kChunkSize, chunk_size_ == 0 ? kFirstChunkSize
                                                                         : 2 * chunk_size_));
    chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(chunk_size_));
    chunk_used_ = 0;
  }
  uint8_t* room = chunks_.back().get() + chunk_used_;
  chunk_used_ += needed;
  return room;
}

uint32_t TMemoryIOInterface::AllocateNewAddress(uint32_t length, const void* data) {
  // The handle counter wraps to 0 after the last 32-bit value. 0 cannot be a handle, because a
  // block's slot is found at its handle minus 1.
  if (next_handle_ == 0)
    RaiseEngineError(8581, "TMemoryIOInterface.AllocateNewAddress", "Memory block handles used up",
                     this);
  NoteMemoryBlockChange();
  uint8_t* room = TakeRoom(length);
  // Without data the block must be cleared here, since the room may hold the contents of a
  // released block or fresh, unset memory.
  if (length > 0) {
    if (data != nullptr)
      std::memcpy(room, data, length);
    else
      std::memset(room, 0, length);
  }
  const uint32_t handle = next_handle_++;
  slots_.push_back({room, length});  // handles count up from 1 without gaps
  ++block_count_;
  return handle;
}

// Ignores a handle that is not found, and also the length given: the room is filed under the
// block's own size, which is where TakeRoom looks for it. The slot stays in place, so later
// handles keep their positions and this handle is not given out again.
void TMemoryIOInterface::ReleaseBlock(uint32_t address, uint32_t) {
  if (FindBlock(address) == nullptr) return;
  NoteMemoryBlockChange();
  TSlot& slot = slots_[address - 1];
  free_room_[slot.Size].push_back(slot.Data);
  slot.Data = nullptr;
  --block_count_;
}

// Copies in the direction the pointers tell: into the block when from is given, otherwise out of
// it into to. With must_exist false, an unknown handle is skipped silently, and a reader's buffer
// then keeps its old contents.
void TMemoryIOInterface::CopyBlock(uint32_t address, uint32_t length, const void* from, void* to,
                                   const char* context, const char* null_message,
                                   bool must_exist) {
  const TSlot* found = FindBlock(address);
  if (found == nullptr) {
    if (must_exist)
      RaiseEngineErrorFmt(8581, context, this, "Read page error - block address not found %u",
                          address);
    return;
  }
  const void* outside = from != nullptr ? from : to;
  if (outside == nullptr) RaiseEngineError(8581, context, null_message, this);
  // memcpy does not allow source and target to overlap, which a pointer taken from ReadBlockByRef
  // for the same block would cause.
  if (outside == found->Data) RaiseEngineError(8581, context, "Read page error - buffers equal", this);
  // A shorter length is accepted and covers the start of the block only.
  if (length > found->Size)
    RaiseEngineErrorFmt(8581, context, this, "Block length %u beyond the block of %u bytes", length,
                        found->Size);
  // A length of 0 returns after the checks and is not noted as a change.
  if (length == 0) return;
  if (from != nullptr) {
    NoteMemoryBlockChange();
    std::memcpy(found->Data, from, length);
  } else if (to != nullptr) {  // always so here: a null outside buffer raised above
    std::memcpy(to, found->Data, length);
  }
}

void TMemoryIOInterface::ReadBlock(uint32_t address, uint32_t length, void* buffer) {
  CopyBlock(address, length, nullptr, buffer, "TMemoryIOInterface.ReadBlock",
            "Unassigned memory pointer", true);
}

// The pointer stays good until the block is released or the interface destroyed, since allocating
// further blocks does not move this one.
uint8_t* TMemoryIOInterface::ReadBlockByRef(uint32_t address, uint32_t length) {
  const TSlot* found = FindBlock(address);
  if (found == nullptr)
    RaiseEngineErrorFmt(8581, "TMemoryIOInterface.ReadBlockByRef", this,
                        "Read page error - block address not found %u", address);
  if (length > found->Size)
    RaiseEngineErrorFmt(8581, "TMemoryIOInterface.ReadBlockByRef", this,
                        "Block length %u beyond the block of %u bytes", length, found->Size);
  return found->Data;
}

void TMemoryIOInterface::ReadBlockHeader(uint32_t address, uint32_t length, void* buffer) {
  CopyBlock(address, length, nullptr, buffer, "TMemoryIOInterface.ReadBlockHeader",
            "Read header error - nil pointer", false);
}

void TMemoryIOInterface::WriteBlock(uint32_t address, uint32_t length, const void* data) {
  CopyBlock(address, length, data, nullptr, "TMemoryIOInterface.WriteBlock",
            "Write page error - nil pointer", false);
}

void TMemoryIOInterface::WriteBlockPart(uint32_t address, uint32_t block_length, uint32_t offset,
                                        uint32_t length, const void* data) {
  const TSlot* found = FindBlock(address);
  // Only a part that fits is written in place. A missing block or bad range goes to the base
  // version, whose assertion or whole-block read raises the error.
  if (found == nullptr || data == nullptr || block_length > found->Size ||
      offset > block_length || length > block_length - offset) {
    TBaseIOInterface::WriteBlockPart(address, block_length, offset, length, data);
    return;
  }
  NoteMemoryBlockChange();
  if (length > 0) std::memcpy(found->Data + offset, data, length);
}

// The bytes were already changed in place through the pointer, so only the change has to be noted.
void TMemoryIOInterface::WriteBlockByRef(uint32_t, uint32_t) { NoteMemoryBlockChange(); }

void TMemoryIOInterface::WriteBlockHeader(uint32_t address, uint32_t length, const void* data) {
  CopyBlock(address, length, data, nullptr, "TMemoryIOInterface.WriteBlockHeader",
            "Write header error - nil pointer", false);
}

void TMemoryIOInterface::ListBlocks(std::vector<uint32_t>& list) {
  list.clear();
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].Data != nullptr) list.push_back(static_cast<uint32_t>(i + 1));
}

// Walks the handles in ascending order; start with 0, and 0 comes back at the end. The handle
// doubles as the index of the slot after its own: with handles 1 and 3 in use and 2 released,
// NextBlock(1) looks at indexes 1 and 2 and returns 3.
uint32_t TMemoryIOInterface::NextBlock(uint32_t address) const {
  for (size_t i = address; i < slots_.size(); ++i)
    if (slots_[i].Data != nullptr) return static_cast<uint32_t>(i + 1);
  return 0;
}

// ---- blob chains ----

void TBlobInterface::Open() {
  const char* context = "TBlobInterface.Open";
  if (io_ == nullptr)
    RaiseEngineError(8581, context, "Unable to create blob interface - IOInterface is null", this);
  if (block_size_ == 0)
    RaiseEngineError(8581, context, "Unable to create blob interface - Block size is 0", this);
  // Each block of a chain starts with 8 bytes, the address of the next block (0 in the last) and
  // the number of data bytes in this one, so a block of 8 bytes would have no room for data.
  if (block_size_ <= 8)
    RaiseEngineError(8581, context, "Unable to create blob interface - Block size is too small",
                     this);
  buffer_.assign(block_size_, 0);
}

// Also drops the interface and block size, so both must be set again before the next Open, which
// otherwise raises.
void TBlobInterface::Close() {
  ForgetReadAhead();
  buffer_.clear();
  block_size_ = 0;
  io_ = nullptr;
}

uint32_t TBlobInterface::WriteBlob(TStream& stream) {
  return WriteNewBlob(static_cast<uint32_t>(stream.Size()), stream);
}

// Stores the last count bytes of the stream as a new chain and returns its first address, or 0 for
// an empty value. The chain is written from its end, because a block must hold the address of its
// successor. Example: 250 bytes at 100 data bytes a block are written as 200 to 249, 100 to 199
// and 0 to 99.
uint32_t TBlobInterface::WriteNewBlob(uint32_t count, TStream& stream) {
  if (count == 0) return 0;
  const int64_t start = stream.Size() - count;
  Assert(start >= 0, "Blob longer than its stream", "blobinterface");
  // The short piece belongs to the end of the value, so every block before the last is full. An
  // exact multiple leaves a remainder of 0, which stands for a full last block.
  uint32_t piece = count % DataSize();
  if (piece == 0) piece = DataSize();
  int64_t offset = start + count - piece;
  uint32_t next = 0;
  for (;;) {
    // The bytes after the piece are cleared; the piece and the link are written over.
    std::fill(buffer_.begin() + 8 + piece, buffer_.end(), 0);
    stream.SetPosition(offset);
    stream.ReadBuffer(buffer_.data() + 8, piece);
    PutLE32(buffer_.data(), next);
    PutLE32(buffer_.data() + 4, piece);
    next = io_->AllocateNewAddress(block_size_, buffer_.data());
    if (offset == start) break;
    piece = DataSize();
    offset -= piece;
  }
  return next;
}

// Returns false when the address was visited before. Short chains need only a scan of the small
// array and no allocation; longer ones move on to a set.
bool TChainVisits::Visit(uint32_t address) {
  if (count_ < kInPlace) {
    for (int i = 0; i < count_; ++i)
      if (in_place_[i] == address) return false;
    in_place_[count_++] = address;
    return true;
  }
  // The set is filled from the array once, on the first address beyond it, so that a repeat of an
  // early address is still noticed.
  if (more_.empty()) more_.insert(in_place_, in_place_ + kInPlace);
  return more_.insert(address).second;
}

namespace {

// Where ChainBlock finds a block: read into the buffer, in place (ReadBlockByRef), or where
// it stands when that costs no read (CachedBlock), else read into the buffer.
enum class TChainRead { Copy, InPlace, CachedElseCopy };

// The chain block at address, checked (not visited before, given visited; a length that fits
// block_size): ahead when given (its bytes read ahead), else found as how says.
const uint8_t* ChainBlock(TBaseIOInterface& io, uint32_t block_size, std::vector<uint8_t>& buffer,
                          uint32_t address, TChainVisits* visited, TChainRead how,
                          const char* context, const uint8_t* ahead = nullptr) {
  // The visit is recorded before the block is read, so a circle is caught on its first repeated
  // address.
  if (visited && !visited->Visit(address))
    RaiseDamageError(kErrCorruptBlob, context, io.Label(), address, "blob chain runs in a circle");
  const uint8_t* block = ahead;
  if (block == nullptr) {
    block = how == TChainRead::InPlace          ? io.ReadBlockByRef(address, block_size)
            : how == TChainRead::CachedElseCopy ? io.CachedBlock(address, block_size)
                                                : nullptr;
  }
  // Reached when copying was asked for or the cache does not hold the block. The result then
  // points into buffer and lasts only until the buffer is used again.
  if (block == nullptr) {
    io.ReadBlock(address, block_size, buffer.data());
    block = buffer.data();
  }
  const uint32_t length = GetLE32(block + 4);
  // Callers use this length to copy from the block, so a larger one would take them past its end.
  // Blocks read ahead are checked here as well.
  if (length > block_size - 8) {
    RaiseDamageError(kErrCorruptBlob, context, io.Label(), address,
                     "blob block holds an invalid length %u", length);
  }
  return block;
}

}  // namespace

// Leaves the block in buffer_ for the caller and returns the address of the next one.
uint32_t TBlobInterface::ReadChainBlock(uint32_t address, TChainVisits* visited,
                                        const char* context) {
  return GetLE32(
      ChainBlock(*io_, block_size_, buffer_, address, visited, TChainRead::Copy, context));
}

template <class Append>
uint32_t TBlobInterface::ReadChain(uint32_t address, uint32_t most, Append append) {
  // Without a limit, only the visited addresses can stop a chain that runs in a circle. With one,
  // the number of blocks is bounded by most, and the bookkeeping is spared.
  std::optional<TChainVisits> visited;
  if (most == kNoLimit) visited.emplace();
  TChainVisits* seen = visited ? &*visited : nullptr;
  // Blocks are read where they stand, without a copy through the block buffer, where that
  // costs no read: memory blocks, pages the page cache holds.
  uint32_t total = 0;
  // Every block of a chain holds a byte at least: a chain of more blocks than most bytes
  // holds empty ones, damaged and maybe in a circle that never reaches most.
  for (uint32_t blocks = 0; address != 0; ++blocks) {
    // Only the first block is looked for among those read ahead, as ReadAhead takes one address
    // for each chain.
    const uint8_t* block =
        ChainBlock(*io_, block_size_, buffer_, address, seen, TChainRead::CachedElseCopy,
                   "TBlobInterface.ReadBlob", blocks == 0 ? AheadBlock(address) : nullptr);
    const uint32_t length = GetLE32(block + 4);
    // total is at most most here, so the subtraction cannot wrap. A result of most + 1 tells the
    // caller that the chain is too long; the pieces before this one have been appended already.
    // Example: with most 5, a circle of empty blocks ends at the sixth block and returns 6.
    if (length > most - total || (seen == nullptr && blocks == most))
      return most == kNoLimit ? kNoLimit : most + 1;
    append(block + 8, length);
    total += length;
    address = GetLE32(block);
  }
  return total;
}

// Writes from the stream's current position; the caller sets it.
uint32_t TBlobInterface::ReadBlob(uint32_t address, TStream& stream, uint32_t most) {
  return ReadChain(address, most, [&stream](const uint8_t* data, uint32_t length) {
    stream.WriteBuffer(data, length);
  });
}

// Appends to what out already holds instead of replacing it.
uint32_t TBlobInterface::ReadBlob(uint32_t address, std::string& out, uint32_t most) {
  return ReadChain(address, most, [&out](const uint8_t* data, uint32_t length) {
    out.append(reinterpret_cast<const char*>(data), length);
  });
}

// Copies a value whose length is known beforehand. Since length is also the limit, a longer chain
// yields length + 1 in read and a shorter one less; either way 0 is returned and nothing is
// written.
uint32_t TBlobInterface::CopyBlob(TBlobInterface& source, uint32_t address, uint32_t length,
                                  uint32_t& read) {
  // The shortcut below gathers the data in this interface's block buffer. It needs a value that
  // fits one block, and a source with another buffer, since reading the chain may itself use the
  // source's.
  if (length > DataSize() || &source == this) {
    TMemoryStream stream;
    stream.SetSize(length);
    stream.SetPosition(0);
    read = source.ReadBlob(address, stream, length);
    return read == length ? WriteBlob(stream) : 0;
  }
  uint8_t* data = buffer_.data() + 8;
  // ReadChain passes on at most length bytes in total, so the copies stay within the data part of
  // the buffer.
  read = source.ReadChain(address, length, [&data](const uint8_t* bytes, uint32_t count) {
    std::memcpy(data, bytes, count);
    data += count;
  });
  if (read != length) return 0;
  std::memset(buffer_.data() + 8 + length, 0, DataSize() - length);
  PutLE32(buffer_.data(), 0);
  PutLE32(buffer_.data() + 4, length);
  return io_->AllocateNewAddress(block_size_, buffer_.data());
}

// Writes the new value over the existing chain, so its first address, and with it the reference to
// the value, stays the same. Example with 100 data bytes a block and a chain of 3 blocks: 150
// bytes fill two blocks and free the third; 350 bytes fill all three and add a new one.
uint32_t TBlobInterface::UpdateBlob(uint32_t address, uint32_t, TStream& stream) {
  const char* context = "TBlobInterface.UpdateBlob";
  Assert(stream.Size() > 0, "UpdateBlob of an empty value", "blobinterface");
  if (address == 0) return WriteBlob(stream);
  TChainVisits visited;
  int64_t remaining = stream.Size();
  stream.SetPosition(0);
  uint32_t block = address, last = 0, rest = 0;
  std::vector<uint8_t> last_block;
  while (block != 0 && remaining > 0) {
    // The block is written over right after: its page is read whole at once (where the page
    // cache serves it), not a run of the block first and the page for the write after it.
    const TChainRead how = io_->ReadsByRef(block, block_size_) ? TChainRead::InPlace
                                                               : TChainRead::Copy;
    // The link has to be taken out first: the block may stand in buffer_, which is refilled with
    // the new contents just below.
    const uint32_t old_next =
        GetLE32(ChainBlock(*io_, block_size_, buffer_, block, &visited, how, context));
    const uint32_t piece = static_cast<uint32_t>(std::min<int64_t>(remaining, DataSize()));
    PutLE32(buffer_.data(), old_next);
    std::fill(buffer_.begin() + 8, buffer_.end(), 0);
    stream.ReadBuffer(buffer_.data() + 8, piece);
    remaining -= piece;
    PutLE32(buffer_.data() + 4, piece);
    // The value ends in this block, so the chain is cut here and the rest of the old one kept for
    // release.
    if (remaining == 0) {
      rest = old_next;
      PutLE32(buffer_.data(), 0);
    }
    io_->WriteBlock(block, block_size_, buffer_.data());
    last = block;
    // Kept as a copy because WriteNewBlob builds its blocks in buffer_, and this block may have to
    // be written again with a link to them.
    last_block = buffer_;
    block = old_next;
  }
  if (remaining > 0) {
    // The old chain was too short. The tail takes the last remaining bytes of the stream and is
    // complete before the last old block is linked to it.
    const uint32_t tail = WriteNewBlob(static_cast<uint32_t>(remaining), stream);
    PutLE32(last_block.data(), tail);
    io_->WriteBlock(last, block_size_, last_block.data());
  } else if (rest != 0) {
    // Released only after the shortened chain has been written, so no block of the value still
    // points at freed ones.
    FreeBlob(rest);
  }
  return address;
}

// Fetches the first blocks of several chains in one request, replacing those fetched before.
// Addresses of 0, which stand for empty values, are left out.
bool TBlobInterface::ReadAhead(const uint32_t* addresses, size_t count) {
  ahead_addresses_.clear();
  ahead_next_ = 0;
  for (size_t i = 0; i < count; ++i)
    if (addresses[i] != 0) ahead_addresses_.push_back(addresses[i]);
  if (ahead_addresses_.empty()) return true;
  // Read in the order given: the page cache meets them as it would the chains' own reads.
  ahead_.resize(ahead_addresses_.size() * block_size_);
  // The pieces point into ahead_, so it must have its final size before they are made.
  std::vector<TPieceRead> pieces(ahead_addresses_.size());
  for (size_t i = 0; i < pieces.size(); ++i)
    pieces[i] = {ahead_.data() + i * block_size_, block_size_, ahead_addresses_[i]};
  try {
    io_->ReadBlocks(pieces.data(), pieces.size());
  } catch (const EQvoDatabaseError&) {
    // A failure here is not raised. With the list empty no block is found ahead, and each chain is
    // later read by itself and reports its own error.
    ahead_addresses_.clear();
    return false;
  }
  return true;
}

// Returns the block's bytes, good until the next ReadAhead, or null. The search starts behind the
// last hit and wraps around, so chains asked for in the order they were read ahead are found at
// the first comparison.
const uint8_t* TBlobInterface::FindAheadBlock(uint32_t address) {
  const size_t count = ahead_addresses_.size();
  // After a hit on the last entry the position equals count, and the search starts again at 0.
  size_t i = ahead_next_ < count ? ahead_next_ : 0;
  for (size_t looked = 0; looked < count; ++looked) {
    if (ahead_addresses_[i] == address) {
      ahead_next_ = i + 1;
      ++ahead_hits_;
      return ahead_.data() + i * block_size_;
    }
    if (++i == count) i = 0;
  }
  return nullptr;
}

void TBlobInterface::FreeBlob(uint32_t address) {
  // The whole chain is read first, so that a damaged one is not half released. Only each
  // block's link and length are needed: a block the page cache holds is read where it stands.
  TChainVisits visited;
  // The list is a member so that freeing many blobs reuses its room.
  std::vector<uint32_t>& chain = chain_;
  chain.clear();
  while (address != 0) {
    chain.push_back(address);
    const TChainRead how =
        io_->ReadsByRef(address, block_size_) ? TChainRead::InPlace : TChainRead::Copy;
    address = GetLE32(
        ChainBlock(*io_, block_size_, buffer_, address, &visited, how, "TBlobInterface.FreeBlob"));
  }
  // Reached only when the whole chain passed its checks. Where blocks go on a disk interface's
  // free list, the last block of the chain ends up at its head and is reused first.
  for (uint32_t block : chain) io_->ReleaseBlock(block, block_size_);
}
