// Table headers and the table-id maps: per table a 256-byte block of counters, free-chain
// heads and B-tree roots, and per kind of tables one map block from TableID to header block.
// This layer sits on a block interface (table headers of disk tables are raw 256-byte blocks
// whose free list lives in the global header) and below the table definitions. Every size
// read back from a header block is checked before a buffer is made from it.
#include "engine/storage/table_header.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/storage/binary_le.h"
#include "engine/storage/block_io.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/disk_mgr.h"
#include "platform/core/exception.h"

namespace {

const char kTableHeaderUnit[] = "tableheader";
const char kOffsetText[] = "Table header: The offset value is out of range";
// A header of a table without indexes ends where the index items would start, so 48 is the
// smallest size accepted.
constexpr uint32_t kMinHeaderSize = kThFirstIndex;
// At 6 bytes per index after the first 48, a 256-byte header has room for 34 indexes: 48 + 34 * 6
// = 252.
constexpr uint32_t kMaxHeaderSize = 256;

}  // namespace

// ---- one header ----

TTableHeader::TTableHeader(TTableHeaderMgr* owner, uint32_t header_size)
    : buffer_(header_size, 0), owner_(owner) {}

// Asks the owner at each use, so the manager must outlive its headers and must have been opened
// before a header is read or written.
TBaseIOInterface* TTableHeader::IO() const { return owner_->IOInterface(); }

void TTableHeader::RaiseBadOffset(const char* context, bool with_text) const {
  Assert(!buffer_.empty(), "Table header buf is not allocated", kTableHeaderUnit);
  RaiseEngineError(8581, context, with_text ? kOffsetText : "", this);
}

void TTableHeader::RaiseBadIndex() const {
  RaiseEngineError(8581, "TTableHeader.InternalGetIndexOffset", kOffsetText, this);
}

// Replaces the buffer with the block on disk; changes not yet written are lost. The size read is
// that of the buffer, so the buffer must be sized from the stored header size beforehand.
void TTableHeader::ReadHeader() {
  if (buffer_.empty()) RaiseEngineError(8576, "TTableHeader.ReadHeader", "", this);
  // Taken before the read overwrites it. A new header's zeroed buffer gives 0, which drops the
  // cached blocks on its first read unless AssumeCounter supplied a value.
  const uint32_t before = UpdateCounter();
  IO()->ReadBlock(address_, BufferSize(), buffer_.data());
  dirty_ = false;
  // Another process wrote the table since the last read: its cached blocks are stale.
  if (before == 0 || !counter_known_ || before != UpdateCounter())
    IO()->InvalidateCache(TableID());
  counter_known_ = true;
  // A plain read is not tied to any held locks. ReadHeaderUnder sets its serial after this call,
  // so a read that raises leaves no serial to vouch for the buffer.
  read_under_ = 0;
}

bool TTableHeader::ReadHeaderUnder(uint64_t serial) {
  if (serial != 0 && serial == read_under_ && counter_known_ && !dirty_) return false;
  ReadHeader();
  read_under_ = serial;
  return true;
}

void TTableHeader::WriteHeader() {
  if (buffer_.empty()) RaiseEngineError(8576, "TTableHeader.WriteHeader", "", this);
  // Until the block is written the buffer holds what the file may not.
  const uint64_t read_under = read_under_;
  // Cleared first and restored only after the write succeeds: if WriteBlock raises, the next
  // ReadHeaderUnder reads the block again instead of relying on the buffer.
  read_under_ = 0;
  // Stored directly rather than through SetUpdateCounter, as the block goes out on the next line.
  // Other processes compare this value to notice the change.
  PutLE32(buffer_.data() + kThUpdateCounter, UpdateCounter() + 1);
  IO()->WriteBlock(address_, BufferSize(), buffer_.data());
  dirty_ = false;
  read_under_ = read_under;
}

// Growing from 54 to 60 bytes keeps the first 54 and adds 6 zero bytes, one more index item with
// root 0 and depth 0. The index count is not changed here, so that item stays out of reach until
// SetIndexCount raises it.
void TTableHeader::ResizeHeader(uint32_t size, bool discard) {
  read_under_ = 0;
  std::vector<uint8_t> resized(size, 0);
  if (!discard) std::copy_n(buffer_.begin(), std::min<size_t>(size, buffer_.size()), resized.begin());
  buffer_ = std::move(resized);
  if (size >= kThHeaderSize + 4) PutLE32(buffer_.data() + kThHeaderSize, size);
}

// ---- the map ----

namespace {

// The disk manager's header write lock, held while the map changes; memory tables have no
// disk manager and need none.
std::unique_ptr<TDiskMgr::THeaderWriteScope> LockMapForChange(TBaseIOInterface* io) {
  TDiskMgr* disk = io != nullptr ? io->DiskMgr() : nullptr;
  if (disk == nullptr || !disk->IsOpen()) return nullptr;
  return std::make_unique<TDiskMgr::THeaderWriteScope>(*disk);
}

}  // namespace

TTableHeaderMgr::TTableHeaderMgr() : map_(kTableMapSize, 0) {}

TTableHeaderMgr::~TTableHeaderMgr() = default;

void TTableHeaderMgr::Open(TBaseIOInterface* io) {
  if (map_address_ == 0)
    RaiseEngineError(8581, "TTableHeaderMgr.Open",
                     "Base address of table header mapper has not been set", this);
  io_ = io;
  InternalReadMap();
}

// Reads the whole block, including the 192 bytes behind the 1000 entries, so that InternalWriteMap
// puts them back unchanged.
void TTableHeaderMgr::InternalReadMap() {
  Assert(io_ != nullptr, "InternalReadMap: IOInterface = nil", kTableHeaderUnit);
  io_->ReadBlock(map_address_, kTableMapSize, map_.data());
}

void TTableHeaderMgr::InternalWriteMap() {
  Assert(io_ != nullptr, "InternalWriteMap: IOInterface = nil", kTableHeaderUnit);
  io_->WriteBlock(map_address_, kTableMapSize, map_.data());
}

uint32_t TTableHeaderMgr::MapEntryID(int k) const { return GetLE32(map_.data() + 8 * k); }

uint32_t TTableHeaderMgr::MapEntryAddress(int k) const { return GetLE32(map_.data() + 8 * k + 4); }

// Stops at the first zero ID, which is correct only while the entries stay packed. In a full map
// without table_id the position is 1000, which is not a valid entry. A table_id of 0 is not found.
bool TTableHeaderMgr::FindMapEntry(uint32_t table_id, int* position) const {
  for (int k = 0; k < kTableMapEntries; ++k) {
    const uint32_t id = MapEntryID(k);
    if (id == 0) {
      *position = k;
      return false;
    }
    if (id == table_id) {
      *position = k;
      return true;
    }
  }
  *position = kTableMapEntries;
  return false;
}

// Reads just the first 64 bytes, enough to reach the size at offset 8, since the full length is
// not known until that size has been checked.
uint32_t TTableHeaderMgr::StoredHeaderSize(uint32_t address) {
  uint8_t head[64];
  io_->ReadBlock(address, sizeof head, head);
  const uint32_t size = GetLE32(head + kThHeaderSize);
  if (size < kMinHeaderSize || size > kMaxHeaderSize)
    RaiseEngineErrorFmt(8581, "TTableHeaderMgr.StoredHeaderSize", this,
                        "Table header at %u has an invalid size of %u", address, size);
  return size;
}

// Entry position and TableID are chosen separately. With base 1 and the IDs 1, 2 and 4 in the map,
// the new pair goes into entry 3 (bytes 24 to 31) but gets TableID 3, the lowest gap. Works on the
// map in memory, so the caller must have read it. AddTable already holds the lock here, so the
// lock scope has to nest.
uint32_t TTableHeaderMgr::AddTableHeaderToMap(uint32_t address) {
  const auto lock = LockMapForChange(io_);
  bool in_use[kTableMapEntries] = {};
  int free_entry = -1;
  for (int k = 0; k < kTableMapEntries; ++k) {
    const uint32_t id = MapEntryID(k);
    if (id == 0) {
      free_entry = k;
      break;
    }
    if (id >= table_id_base_) {
      // Keeps the index into in_use within its 1000 elements when the map holds a damaged ID.
      if (id - table_id_base_ >= kTableMapEntries) {
        RaiseDamageError(kErrCorruptFile, "TTableHeaderMgr.AddTableHeaderToMap", "", map_address_,
                         "the table map holds the table number %u", id);
      }
      in_use[id - table_id_base_] = true;
    }
  }
  const bool* lowest = std::find(std::begin(in_use), std::end(in_use), false);
  if (free_entry < 0 || lowest == std::end(in_use))
    RaiseEngineError(9601, "TTableHeaderMgr.AddTableHeaderToMap", "", this);
  const uint32_t table_id = table_id_base_ + static_cast<uint32_t>(lowest - in_use);
  PutLE32(map_.data() + 8 * free_entry, table_id);
  PutLE32(map_.data() + 8 * free_entry + 4, address);
  InternalWriteMap();
  return table_id;
}

uint32_t TTableHeaderMgr::AddTable(int index_count) {
  const auto lock = LockMapForChange(io_);
  InternalReadMap();
  // In a packed map a used last entry means that it is full. Checking before the allocation avoids
  // taking a block that could not be entered.
  if (MapEntryID(kTableMapEntries - 1) != 0)
    RaiseEngineError(9601, "TTableHeaderMgr.AddTable", "", this);
  const uint32_t size = static_cast<uint32_t>(TableHeaderSize(index_count));
  const std::vector<uint8_t> zero(size, 0);
  const uint32_t address = io_->AllocateNewAddress(size, zero.data());
  Assert(address != 0, "HeaderMgr. AddTable allocate = 0", kTableHeaderUnit);
  const uint32_t table_id = AddTableHeaderToMap(address);
  TTableHeader header(this, size);
  header.SetAddress(address);
  header.SetHeaderSize(size);
  header.SetIndexCount(static_cast<uint32_t>(index_count));
  header.SetTableID(table_id);
  // Raises the counter from 0 to 1 in the first write. This header object is temporary: the table
  // is not open afterwards, and OpenTable reads the block anew.
  header.WriteHeader();
  return table_id;
}

void TTableHeaderMgr::DeleteTable(uint32_t table_id) {
  const auto lock = LockMapForChange(io_);
  InternalReadMap();
  int position = 0;
  if (!FindMapEntry(table_id, &position))
    RaiseEngineError(8579, "TTableHeaderMgr.DeleteTable", "Delete table", this);
  // The ID can be given to a new table later, and the old counter must not vouch for cached blocks
  // of the deleted one.
  closed_counters_.erase(table_id);
  const uint32_t address = MapEntryAddress(position);
  // The size comes from the header block itself, so it has to be read before the block is
  // released.
  io_->ReleaseBlock(address, StoredHeaderSize(address));
  // Closes the gap to keep the entries packed. Deleting entry 2 moves entries 3 to 999 down by
  // one, 997 * 8 bytes, and the last entry is then zeroed.
  std::memmove(map_.data() + 8 * position, map_.data() + 8 * (position + 1),
               8 * size_t(kTableMapEntries - 1 - position));
  std::memset(map_.data() + 8 * (kTableMapEntries - 1), 0, 8);
  InternalWriteMap();
}

TTableHeader* TTableHeaderMgr::FindOpenHeader(uint32_t table_id) const {
  for (const auto& header : headers_)
    if (header->TableID() == table_id) return header.get();
  return nullptr;
}

// Callers share one object per table, and each successful call needs its own CloseTable. A newly
// opened header joins the list only after its checks pass, so a failed open leaves nothing behind
// there.
TTableHeader* TTableHeaderMgr::OpenTable(uint32_t table_id) {
  if (TTableHeader* open = FindOpenHeader(table_id)) {
    open->SetOpenCount(open->OpenCount() + 1);
    return open;
  }
  InternalReadMap();
  int position = 0;
  if (!FindMapEntry(table_id, &position))
    RaiseEngineErrorFmt(8581, "TTableHeaderMgr.OpenTable", this,
                        "The TableID could not be found: %u", table_id);
  const uint32_t address = MapEntryAddress(position);
  auto header = std::make_unique<TTableHeader>(this, StoredHeaderSize(address));
  header->SetAddress(address);
  // Must precede ReadHeader, which compares this counter with the one on disk. It is removed from
  // the map because the open header now carries it; if the read raises, the next open starts from
  // 0 and drops the cached blocks.
  if (const auto closed = closed_counters_.find(table_id); closed != closed_counters_.end()) {
    header->AssumeCounter(closed->second);
    closed_counters_.erase(closed);
  }
  header->ReadHeader();
  if (header->TableID() != table_id) {
    RaiseDamageError(kErrCorruptFile, "TTableHeaderMgr.OpenTable", "", address,
                     "the header of table number %u names table number %u", table_id,
                     header->TableID());
  }
  header->SetOpenCount(1);
  header->SetDirty(false);
  headers_.push_back(std::move(header));
  return headers_.back().get();
}

void TTableHeaderMgr::CloseTable(TTableHeader* header) {
  if (header == nullptr)
    RaiseEngineError(8581, "TTableHeaderMgr.CloseTable", "The requested object has not been assigned",
                     this);
  header->SetOpenCount(header->OpenCount() - 1);
  if (header->OpenCount() > 0) return;
  auto found = std::find_if(headers_.begin(), headers_.end(),
                            [&](const auto& held) { return held.get() == header; });
  // Takes the header off the list before the write, so one whose write raises is not found by a
  // later OpenTable, yet keeps it alive until the function ends.
  std::unique_ptr<TTableHeader> closing;
  if (found != headers_.end()) {
    closing = std::move(*found);
    headers_.erase(found);
  }
  if (header->Dirty()) header->WriteHeader();
  // Recorded after the write, which raises the counter. A dirty header read at 7 is written and
  // recorded as 8; a reopen that finds 8 keeps the cached blocks, while 9 drops them.
  if (header->CounterKnown()) closed_counters_[header->TableID()] = header->UpdateCounter();
}

// Open headers stay open, but until they are read or written again their counters are not to be
// relied on; CloseTable does not record a forgotten one.
void TTableHeaderMgr::ForgetUpdateCounters() {
  for (const auto& header : headers_) header->ForgetUpdateCounter();
  closed_counters_.clear();
}

void TTableHeaderMgr::CloseAll() {
  // Empties the manager's list before any write, so no header remains listed if one of the writes
  // raises.
  std::vector<std::unique_ptr<TTableHeader>> closing = std::move(headers_);
  headers_.clear();
  closed_counters_.clear();
  for (const auto& header : closing)
    if (header->Dirty()) header->WriteHeader();
}
