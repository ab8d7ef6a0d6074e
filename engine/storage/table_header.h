// Table headers and table-id maps.
//
// A table header is one 256-byte block per table (little-endian dwords): 0 TableID, 4 update
// counter (raised before every write), 8 header size, 12 head of the free record-block
// chain, 16 last auto-increment value, 20 last logical record number, 24 head of the free
// blob-block chain, 28 and 32 reserved, 36 index count, 40..47 reserved, then per index i at
// 48 + 6i its root node (dword) and depth (word).
//
// A table-id map is one 8192-byte block listing the tables of one kind: entry k (k < 1000)
// at 8k holds a TableID (0 = free) and at 8k + 4 the address of that table's header; the
// entries are packed from the front. TableIDs run from the map's base: user tables from 1,
// system tables from 1024. The map changes under the disk manager's header lock, and every
// add, delete and open reads it again first, since other processes share it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/engine_errors.h"

class TBaseIOInterface;
class TTableHeaderMgr;

// Byte offsets of the table header items.
inline constexpr uint32_t kThTableID = 0;
inline constexpr uint32_t kThUpdateCounter = 4;
inline constexpr uint32_t kThHeaderSize = 8;
inline constexpr uint32_t kThRecordChainHead = 12;
inline constexpr uint32_t kThLastAutoInc = 16;
inline constexpr uint32_t kThLastRecNo = 20;
inline constexpr uint32_t kThBlobChainHead = 24;
inline constexpr uint32_t kThReserved1 = 28;
inline constexpr uint32_t kThReserved2 = 32;
inline constexpr uint32_t kThIndexCount = 36;
inline constexpr uint32_t kThFirstIndex = 48;

// Sizes of the table-id map.
inline constexpr uint32_t kTableMapSize = 8192;
inline constexpr int kTableMapEntries = 1000;

// One open table header; owned by its TTableHeaderMgr.
class TTableHeader : public TErrorSender {
 public:
  // A zeroed buffer of header_size bytes.
  TTableHeader(TTableHeaderMgr* owner, uint32_t header_size);

  // Items by byte offset. Raise 8581 for an item reaching past the header size. Every row
  // written reads and stores several of them (counters, chain heads, each index's root), so
  // they are inline and only a failed check leaves the caller.
  uint32_t InternalGetHdrItemDWord(uint32_t offset) const {
    if (!Fits(offset, 4)) RaiseBadOffset("TTableHeader.InternalGetHdrItemDWord", false);
    return GetLE32(buffer_.data() + offset);
  }
  uint16_t InternalGetHdrItemWord(uint32_t offset) const {
    if (!Fits(offset, 2)) RaiseBadOffset("TTableHeader.InternalGetHdrItemWord", false);
    return GetLE16(buffer_.data() + offset);
  }
  // Store the value and mark the header dirty only when it differs.
  void InternalSetHdrItemDWord(uint32_t offset, uint32_t value) {
    if (!Fits(offset, 4)) RaiseBadOffset("TTableHeader.InternalSetHdrItemDWord", true);
    if (GetLE32(buffer_.data() + offset) == value) return;
    PutLE32(buffer_.data() + offset, value);
    dirty_ = true;
  }
  void InternalSetHdrItemWord(uint32_t offset, uint16_t value) {
    if (!Fits(offset, 2)) RaiseBadOffset("TTableHeader.InternalSetHdrItemWord", true);
    if (GetLE16(buffer_.data() + offset) == value) return;
    PutLE16(buffer_.data() + offset, value);
    dirty_ = true;
  }
  // 48 + 6i; raises 8581 unless 0 <= i < index count.
  uint32_t InternalGetIndexOffset(int index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= IndexCount()) RaiseBadIndex();
    return kThFirstIndex + 6 * static_cast<uint32_t>(index);
  }

  uint32_t TableID() const { return InternalGetHdrItemDWord(kThTableID); }
  void SetTableID(uint32_t id) { InternalSetHdrItemDWord(kThTableID, id); }
  uint32_t UpdateCounter() const { return InternalGetHdrItemDWord(kThUpdateCounter); }
  void SetUpdateCounter(uint32_t value) { InternalSetHdrItemDWord(kThUpdateCounter, value); }
  uint32_t HeaderSize() const { return InternalGetHdrItemDWord(kThHeaderSize); }
  void SetHeaderSize(uint32_t size) { InternalSetHdrItemDWord(kThHeaderSize, size); }
  uint32_t RecordChainHead() const { return InternalGetHdrItemDWord(kThRecordChainHead); }
  void SetRecordChainHead(uint32_t address) { InternalSetHdrItemDWord(kThRecordChainHead, address); }
  uint32_t LastAutoIncValue() const { return InternalGetHdrItemDWord(kThLastAutoInc); }
  void SetLastAutoIncValue(uint32_t value) { InternalSetHdrItemDWord(kThLastAutoInc, value); }
  uint32_t LastRecNo() const { return InternalGetHdrItemDWord(kThLastRecNo); }
  void SetLastRecNo(uint32_t value) { InternalSetHdrItemDWord(kThLastRecNo, value); }
  uint32_t BlobChainHead() const { return InternalGetHdrItemDWord(kThBlobChainHead); }
  void SetBlobChainHead(uint32_t address) { InternalSetHdrItemDWord(kThBlobChainHead, address); }
  uint32_t Reserved1() const { return InternalGetHdrItemDWord(kThReserved1); }
  void SetReserved1(uint32_t value) { InternalSetHdrItemDWord(kThReserved1, value); }
  uint32_t Reserved2() const { return InternalGetHdrItemDWord(kThReserved2); }
  void SetReserved2(uint32_t value) { InternalSetHdrItemDWord(kThReserved2, value); }
  uint32_t IndexCount() const { return InternalGetHdrItemDWord(kThIndexCount); }
  void SetIndexCount(uint32_t count) { InternalSetHdrItemDWord(kThIndexCount, count); }
  // Root node and depth (levels; 1 = the root is a leaf) of the index with this sequence.
  uint32_t IndexRoot(int index) const { return InternalGetHdrItemDWord(InternalGetIndexOffset(index)); }
  void SetIndexRoot(int index, uint32_t root) {
    InternalSetHdrItemDWord(InternalGetIndexOffset(index), root);
  }
  uint16_t IndexDepth(int index) const {
    return InternalGetHdrItemWord(InternalGetIndexOffset(index) + 4);
  }
  void SetIndexDepth(int index, uint16_t depth) {
    InternalSetHdrItemWord(InternalGetIndexOffset(index) + 4, depth);
  }

  // Reads the header block; when the update counter was 0 or has changed since the last
  // read, or was forgotten since, the interface drops its cached blocks of the table.
  // Raises 8576 without a buffer.
  void ReadHeader();
  // ReadHeader, unless the block was read or written by this object under the same held
  // locks (serial: TDiskMgr::HeldLocksSerial, 0 for none) with nothing changed since: no
  // other program can have written it meanwhile, and this program writes it only through
  // this object.
  // Whether it read.
  bool ReadHeaderUnder(uint64_t serial);
  // The counter in memory may no longer be one the file held (a transaction that wrote the
  // header was rolled back): the next ReadHeader drops the table's cached blocks, whatever
  // counter it finds, since another program may have raised the file's counter to the same
  // value. Changes not written yet belonged to what was undone and are dropped too.
  void ForgetUpdateCounter() {
    counter_known_ = false;
    dirty_ = false;
    read_under_ = 0;
  }
  // Whether the update counter in the buffer is one read or written (not forgotten).
  bool CounterKnown() const { return counter_known_; }
  // Before the first ReadHeader of a new header: the table's cached blocks are known to be
  // current for counter, so that read drops them only when the file holds another one.
  void AssumeCounter(uint32_t counter) {
    InternalSetHdrItemDWord(kThUpdateCounter, counter);
    counter_known_ = true;
  }
  // Raises the update counter and writes the header block. Raises 8576 without a buffer.
  void WriteHeader();
  // New buffer of size bytes, zeroed; the old contents copied back unless discard; the size
  // stored at offset 8.
  void ResizeHeader(uint32_t size, bool discard);

  uint32_t Address() const { return address_; }
  void SetAddress(uint32_t address) { address_ = address; }
  bool Dirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  int OpenCount() const { return open_count_; }
  void SetOpenCount(int count) { open_count_ = count; }
  uint32_t BufferSize() const { return static_cast<uint32_t>(buffer_.size()); }
  const uint8_t* Buffer() const { return buffer_.data(); }
  TTableHeaderMgr* Owner() const { return owner_; }

  std::string ClassName() const override { return "TTableHeader"; }

 private:
  // Whether width bytes at offset lie in the header (never in an empty buffer).
  bool Fits(uint32_t offset, uint32_t width) const {
    return uint64_t{offset} + width <= buffer_.size();
  }
  // An item that does not fit: the failed assertion of a missing buffer, else 8581 (context,
  // with the offset message when with_text).
  [[noreturn]] void RaiseBadOffset(const char* context, bool with_text) const;
  // 8581 for an index number outside the header's count.
  [[noreturn]] void RaiseBadIndex() const;
  TBaseIOInterface* IO() const;

  std::vector<uint8_t> buffer_;  // the header's bytes, owned
  TTableHeaderMgr* owner_;       // not owned
  bool dirty_ = false;
  bool counter_known_ = true;  // the update counter in the buffer is one read or written
  uint64_t read_under_ = 0;  // the held locks' serial the buffer was last read under; 0: none
  uint32_t address_ = 0;  // of the header block
  int open_count_ = 0;
};

// The table-id map of one kind of tables and the open headers of those tables.
class TTableHeaderMgr : public TErrorSender {
 public:
  TTableHeaderMgr();
  ~TTableHeaderMgr() override;

  void SetMapAddress(uint32_t address) { map_address_ = address; }
  void SetTableIDBase(uint32_t base) { table_id_base_ = base; }
  // Keeps the header interface (not owned) and reads the map. Raises 8581 without a map
  // address.
  void Open(TBaseIOInterface* io);

  void InternalReadMap();
  void InternalWriteMap();

  // Makes a header block for a table with index_count indexes and enters it in the map;
  // returns the new TableID. Raises 9601 when the map is full.
  uint32_t AddTable(int index_count);
  // Enters the header at address under the lowest free TableID and returns that ID.
  // Raises 9601 when no entry is free.
  uint32_t AddTableHeaderToMap(uint32_t address);
  // The open header of table_id, opened (and read) when it was not. Raises 8581 for a
  // TableID missing from the map or a damaged header size.
  TTableHeader* OpenTable(uint32_t table_id);
  // Lowers the open count; at 0 writes a dirty header and frees it. Raises 8581 for null.
  void CloseTable(TTableHeader* header);
  // Releases the header block and removes the entry. Raises 8579 for an unknown TableID.
  void DeleteTable(uint32_t table_id);
  // Writes every dirty header and frees them all.
  void CloseAll();
  // ForgetUpdateCounter of every open header, and forgets the counters of closed ones.
  void ForgetUpdateCounters();

  // The open header of table_id, or null.
  TTableHeader* FindOpenHeader(uint32_t table_id) const;
  // Whether table_id is in the map; *position is its entry, or the first free entry.
  bool FindMapEntry(uint32_t table_id, int* position) const;
  // The header size stored in the block at address. Raises 8581 when it is out of range.
  uint32_t StoredHeaderSize(uint32_t address);

  uint32_t MapEntryID(int k) const;
  uint32_t MapEntryAddress(int k) const;
  uint32_t MapAddress() const { return map_address_; }
  uint32_t TableIDBase() const { return table_id_base_; }
  TBaseIOInterface* IOInterface() const { return io_; }
  int OpenCount() const { return static_cast<int>(headers_.size()); }

  std::string ClassName() const override { return "TTableHeaderMgr"; }

 private:
  std::vector<uint8_t> map_;     // the map block, owned
  TBaseIOInterface* io_ = nullptr;  // not owned
  uint32_t map_address_ = 0;
  uint32_t table_id_base_ = 0;
  std::vector<std::unique_ptr<TTableHeader>> headers_;  // open headers, owned
  // The update counter each table's header held when it was last closed with its counter
  // known: the counter the table's cached blocks are current for. A header opened again
  // starts from it, so a table opened and closed over and over (a query run again) keeps
  // its cached blocks while nobody changed it. Another program changes a table only by
  // raising its counter (dropping or restructuring a table needs the file to itself), so an
  // unchanged counter means unchanged blocks. Forgotten when a transaction's changes are
  // undone (a counter written in it may never reach the file) and when the table is deleted.
  std::map<uint32_t, uint32_t> closed_counters_;
};
