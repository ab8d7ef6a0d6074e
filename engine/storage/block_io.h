// Block interfaces: fixed-size blocks with 32-bit addresses for the record, index, blob and
// table-header layers, which never see pages.
//
// TBaseIOInterface defines the block operations. TDiskIOInterface stores blocks in slots of
// pages handed out by the disk manager; freed slots form a list kept in the blocks
// themselves: a free run of k adjacent blocks starts with a block whose bytes 0..7 are zero,
// 8..11 hold the next run's address (0 ends the list) and 12..15 the count k. A "global" disk
// interface keeps the list head in a global header item (under the header write lock); any
// other keeps it in memory for its owner, who stores it in the table header.
// TMemoryIOInterface keeps blocks on the heap for in-memory tables; its addresses are
// handles into its own block table (1, 2, ... in allocation order; 0 is none).
// TBlobInterface stores values of any length as chains of blocks: bytes 0..3 the next
// block (0 in the last), 4..7 the data bytes in this block, then the data; every block but
// the last is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "platform/core/stream.h"

class TDiskMgr;
struct TPieceRead;

// Interface kinds.
inline constexpr uint8_t kInterfaceMemory = 1;
inline constexpr uint8_t kInterfaceDisk = 2;

class TBaseIOInterface : public TErrorSender {
 public:
  ~TBaseIOInterface() override = default;

  // Settings, valid before Open.
  void SetInterfaceKind(uint8_t kind) { interface_kind_ = kind; }
  void SetBlockSize(uint32_t size) { block_size_ = size; }
  void SetTableNumber(uint16_t table) { table_number_ = table; }
  void SetUsage(uint16_t usage) { usage_ = usage; }
  // Not owned; must outlive the interface.
  void SetDiskMgr(TDiskMgr* disk_mgr) { disk_mgr_ = disk_mgr; }
  // Head of the free-block list of a non-global interface, and whether it may be used.
  void SetFirstEmpty(uint32_t address) { first_empty_ = address; }
  void SetFirstEmptyValid(bool valid) { first_empty_valid_ = valid; }
  // Global header item holding the list head; 0 for an interface that keeps it itself.
  void SetHeaderItem(uint32_t offset) { header_item_ = offset; }
  // Page flags of the blocks: 1 plain, 3 weak, 5 strong, 0 raw.
  void SetFlags(uint8_t flags) { flags_ = flags; }
  // Name of the table whose blocks these are, for the errors on damaged blocks.
  void SetLabel(const std::string& label) { label_ = label; }
  const std::string& Label() const { return label_; }

  uint32_t BlockSize() const { return block_size_; }
  uint8_t InterfaceKind() const { return interface_kind_; }
  uint16_t Usage() const { return usage_; }
  uint16_t TableNumber() const { return table_number_; }
  // Table number x 16 + usage, set by Open; the record layer stamps it into records.
  uint16_t MapValue() const { return map_value_; }
  uint32_t FirstEmpty() const { return first_empty_; }
  bool FirstEmptyValid() const { return first_empty_valid_; }
  uint32_t HeaderItem() const { return header_item_; }
  uint8_t Flags() const { return flags_; }
  TDiskMgr* DiskMgr() const { return disk_mgr_; }

  // Computes the map value.
  virtual void Open();
  virtual void Close() {}
  // Gives every page of the interface back (of its usage only when match_usage). Raises
  // 10065 here.
  virtual void Empty(bool match_usage);
  // Stores a new block holding length bytes of data; returns its address. Raises 10065 here.
  virtual uint32_t AllocateNewAddress(uint32_t length, const void* data);
  // Frees the length bytes of blocks at address. Raises 10065 here.
  virtual void ReleaseBlock(uint32_t address, uint32_t length);
  // Raises 10065 here.
  virtual void WriteBlock(uint32_t address, uint32_t length, const void* data);
  // Writes length bytes of data at offset into the block of block_length bytes at address.
  // Here the block is read, changed and written whole.
  virtual void WriteBlockPart(uint32_t address, uint32_t block_length, uint32_t offset,
                              uint32_t length, const void* data);
  // Reports the block at address changed in place after ReadBlockByRef.
  virtual void WriteBlockByRef(uint32_t address, uint32_t length) {
    (void)address;
    (void)length;
  }
  virtual void ReadBlock(uint32_t address, uint32_t length, void* buffer) {
    (void)address;
    (void)length;
    (void)buffer;
  }
  // ReadBlock for each piece (its address, length and buffer), in their order; may read
  // them together (the disk interface through the page cache), so that a failure raised
  // need not be the first piece's.
  virtual void ReadBlocks(TPieceRead* pieces, size_t count);
  // The blocks of the pieces (their addresses and counts) are about to be read one by one:
  // the disk interface has the system read the pages its page cache lacks together now.
  // Advice only: nothing is read or checked. Returns how many pages were not held (0 here).
  virtual size_t AskBlocksAhead(const TPieceRead* pieces, size_t count) {
    (void)pieces;
    (void)count;
    return 0;
  }
  // The block's bytes in place (the page cache's copy, or the memory block); null here. Of
  // an enciphered page only the length bytes asked for are sure to be deciphered.
  virtual uint8_t* ReadBlockByRef(uint32_t address, uint32_t length) {
    (void)address;
    (void)length;
    return nullptr;
  }
  // The block's bytes where they stand, when that costs no read at the moment (a page the
  // page cache holds, a memory block); valid until the next use of the interface. Null here
  // and otherwise: ReadBlock reads them then.
  virtual const uint8_t* CachedBlock(uint32_t address, uint32_t length) {
    (void)address;
    (void)length;
    return nullptr;
  }
  // CachedBlock for the blocks of length bytes at addresses[0..count), from the first on as
  // far as each stands in a page the page cache holds; all valid together until the next use
  // of the interface. Returns how many were given (0 here: the caller reads them).
  virtual size_t CachedBlocks(const uint32_t* addresses, size_t count, uint32_t length,
                              const uint8_t** blocks) {
    (void)addresses;
    (void)count;
    (void)length;
    (void)blocks;
    return 0;
  }
  // Whether ReadBlockByRef serves the block of length bytes at address at the moment (false
  // here).
  virtual bool ReadsByRef(uint32_t address, uint32_t length) const {
    (void)address;
    (void)length;
    return false;
  }
  // Raises 10065 here.
  virtual void WriteBlockHeader(uint32_t address, uint32_t length, const void* data);
  virtual void ReadBlockHeader(uint32_t address, uint32_t length, void* buffer) {
    ReadBlock(address, length, buffer);
  }
  virtual void SpareOperationA() {}
  // Every block address of the interface, free ones included for disk interfaces.
  virtual void ListBlocks(std::vector<uint32_t>& list) { list.clear(); }
  virtual bool IsValidAddress(uint32_t address) const {
    (void)address;
    return false;
  }
  virtual void SpareOperationB() {}
  // The block after address in allocation order (the first for 0); 0 at the end.
  virtual uint32_t NextBlock(uint32_t address) const {
    (void)address;
    return 0;
  }
  virtual bool ContainsBlock(uint32_t address) const {
    (void)address;
    return false;
  }
  // Drops cached pages of table so they are read again.
  virtual void InvalidateCache(uint32_t table) { (void)table; }
  // More blocks than the interface can hold at the moment: a walk over its blocks that
  // visits this many has run in a circle.
  virtual uint64_t BlockLimit() { return 0; }

  std::string ClassName() const override { return "TBaseIOInterface"; }

 protected:
  uint32_t block_size_ = 0;
  uint8_t interface_kind_ = 0;
  uint16_t usage_ = 0;
  uint16_t table_number_ = 0;
  uint16_t map_value_ = 0;
  uint32_t first_empty_ = 0;     // head of the free-block list
  TDiskMgr* disk_mgr_ = nullptr;  // not owned
  uint32_t header_item_ = 0;     // global header offset of the list head; 0: kept here
  bool first_empty_valid_ = false;
  uint8_t flags_ = 0;
  std::string label_;  // the owning table's name; may be empty
};

// Blocks in slots of the database file's pages.
class TDiskIOInterface : public TBaseIOInterface {
 public:
  TDiskIOInterface() { interface_kind_ = kInterfaceDisk; }

  // Raises 8581 without a disk manager, usage or block size.
  void Open() override;
  void Close() override;
  // Releases the table's pages; the owner must set a new first empty before allocating.
  void Empty(bool match_usage) override;
  // Takes the first free block, else a new request of pages. Raises 8581 when length is
  // above the block size, when a non-global interface has no valid first empty, or when
  // the free list read from the file is damaged.
  uint32_t AllocateNewAddress(uint32_t length, const void* data) override;
  // Whole pages go back to the map; smaller runs go to the front of the free list.
  void ReleaseBlock(uint32_t address, uint32_t length) override;
  void WriteBlock(uint32_t address, uint32_t length, const void* data) override;
  // Through the page cache only the bytes are written; otherwise as the base does.
  void WriteBlockPart(uint32_t address, uint32_t block_length, uint32_t offset, uint32_t length,
                      const void* data) override;
  void WriteBlockByRef(uint32_t address, uint32_t length) override;
  // A block beyond the end of the file raises 8962 naming the table and the address.
  void ReadBlock(uint32_t address, uint32_t length, void* buffer) override;
  // Together through the page cache (TDiskMgr::ReadPieces); a block beyond the end of the
  // file raises as ReadBlock does.
  void ReadBlocks(TPieceRead* pieces, size_t count) override;
  size_t AskBlocksAhead(const TPieceRead* pieces, size_t count) override;
  uint8_t* ReadBlockByRef(uint32_t address, uint32_t length) override;
  // A block within one page the page cache holds.
  const uint8_t* CachedBlock(uint32_t address, uint32_t length) override;
  size_t CachedBlocks(const uint32_t* addresses, size_t count, uint32_t length,
                      const uint8_t** blocks) override;
  // While the file caches the interface's pages, for a block within one page.
  bool ReadsByRef(uint32_t address, uint32_t length) const override;
  void WriteBlockHeader(uint32_t address, uint32_t length, const void* data) override;
  void ReadBlockHeader(uint32_t address, uint32_t length, void* buffer) override;
  void ListBlocks(std::vector<uint32_t>& list) override;
  void InvalidateCache(uint32_t table) override;
  // The blocks that fit in the file, plus one.
  uint64_t BlockLimit() override;

  // Reads the list head from the global header. Raises 8581 for a non-global interface.
  void LoadFirstEmpty();
  // Stores the list head in the global header. Raises 8581 when it was never loaded.
  void SaveFirstEmpty();
  // For a request of length bytes: bytes and pages asked for, bytes used by the block and
  // the spare blocks that follow it.
  struct TRequestGeometry {
    uint32_t request, pages, used, spare;
  };
  TRequestGeometry RequestGeometry(uint32_t length) const;

  std::string ClassName() const override { return "TDiskIOInterface"; }

 private:
  // Raises 8962 in place of the read failure error when the block lies beyond the file.
  void ReportReadBeyondFile(const EQvoDatabaseError& error, uint32_t address,
                            uint32_t length) const;
  // Checks what a free-run header read from the file says before it is used.
  void CheckFreeRun(const uint8_t* run, uint32_t next, uint32_t count) const;

  std::vector<uint8_t> scratch_;  // two blocks; allocated by the first Open
  std::vector<uint8_t> released_;  // the block a release writes: zero but for the run fields
};

// How many times a memory block of this process was written, given or freed so far. A reader
// that saw a count knows that no memory table changed while the count stays the same.
uint64_t MemoryBlockChanges();

// Blocks on the heap. Addresses are handles, stable while the block lives and never reused.
// Blocks are cut from large chunks, one after the other in allocation order, so that a table
// read in the order it was written reads memory in order; a released block's room is reused
// by the next block of the same size.
class TMemoryIOInterface : public TBaseIOInterface {
 public:
  TMemoryIOInterface() { interface_kind_ = kInterfaceMemory; }
  ~TMemoryIOInterface() override;
  TMemoryIOInterface(const TMemoryIOInterface&) = delete;
  TMemoryIOInterface& operator=(const TMemoryIOInterface&) = delete;

  void Empty(bool) override {}
  // A new zero-filled block of length bytes holding data. Raises 8581 when the handles are
  // used up.
  uint32_t AllocateNewAddress(uint32_t length, const void* data) override;
  void ReleaseBlock(uint32_t address, uint32_t length) override;
  // Raise 8581 for an unknown address, a null or aliasing buffer, or a length beyond the
  // block.
  void ReadBlock(uint32_t address, uint32_t length, void* buffer) override;
  uint8_t* ReadBlockByRef(uint32_t address, uint32_t length) override;
  // As ReadBlockByRef.
  const uint8_t* CachedBlock(uint32_t address, uint32_t length) override {
    return ReadBlockByRef(address, length);
  }
  // An unknown address is ignored; a null pointer or a length beyond the block raises 8581.
  void ReadBlockHeader(uint32_t address, uint32_t length, void* buffer) override;
  void WriteBlock(uint32_t address, uint32_t length, const void* data) override;
  // Changes the bytes in place; otherwise (unknown address) as the base does.
  void WriteBlockPart(uint32_t address, uint32_t block_length, uint32_t offset, uint32_t length,
                      const void* data) override;
  void WriteBlockHeader(uint32_t address, uint32_t length, const void* data) override;
  void WriteBlockByRef(uint32_t address, uint32_t length) override;
  void ListBlocks(std::vector<uint32_t>& list) override;
  bool IsValidAddress(uint32_t address) const override { return FindBlock(address) != nullptr; }
  uint32_t NextBlock(uint32_t address) const override;
  bool ContainsBlock(uint32_t address) const override { return IsValidAddress(address); }
  int BlockCount() const { return block_count_; }
  uint64_t BlockLimit() override { return slots_.size() + 1; }

  std::string ClassName() const override { return "TMemoryIOInterface"; }

 private:
  // A live block: its bytes and its length; Data is null once released.
  struct TSlot {
    uint8_t* Data = nullptr;
    uint32_t Size = 0;
  };
  // Copies length bytes between the block at address and outside; an unknown address is
  // ignored unless must_exist.
  void CopyBlock(uint32_t address, uint32_t length, const void* from, void* to,
                 const char* context, const char* null_message, bool must_exist);
  // The block at address, or nullptr; a direct look-up in slots_.
  const TSlot* FindBlock(uint32_t address) const {
    if (address == 0 || address > slots_.size()) return nullptr;
    const TSlot& slot = slots_[address - 1];
    return slot.Data != nullptr ? &slot : nullptr;
  }
  // Room for a block of length bytes (not cleared).
  uint8_t* TakeRoom(uint32_t length);

  // The block of each handle handed out, at handle - 1. One slot per handle ever allocated.
  std::vector<TSlot> slots_;
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;  // owned; blocks are cut from them
  std::vector<std::unique_ptr<uint8_t[]>> large_;   // owned; one block each
  size_t chunk_used_ = 0;                           // bytes of the last chunk handed out
  size_t chunk_size_ = 0;                           // bytes of the last chunk
  // Room of released blocks by length, reused for blocks of that length.
  std::unordered_map<uint32_t, std::vector<uint8_t*>> free_room_;
  int block_count_ = 0;
  uint32_t next_handle_ = 1;
};

// The blocks a walk along a chain has met, to tell a chain that runs in a circle. Most
// chains are short: their blocks are kept in place and looked through; a long chain's go to
// a hash set.
class TChainVisits {
 public:
  // Whether address is new to the walk; it counts as met from now on.
  bool Visit(uint32_t address);

 private:
  static constexpr int kInPlace = 16;
  uint32_t in_place_[kInPlace];
  int count_ = 0;
  std::unordered_set<uint32_t> more_;  // every block met, once there are more than kInPlace
};

// Chains of blocks for blob values, on any block interface.
class TBlobInterface : public TErrorSender {
 public:
  void SetBlockSize(uint32_t size) { block_size_ = size; }
  // Not owned; must outlive the blob interface while open.
  void SetIOInterface(TBaseIOInterface* io) { io_ = io; }
  // Raises 8581 without an interface or block size (the size must leave room for data).
  void Open();
  void Close();

  // Writes the whole stream as a new chain; returns its first block (0 for an empty stream).
  uint32_t WriteBlob(TStream& stream);
  // Writes the last count bytes of the stream as a new chain, last block first; returns the
  // first block (0 when count is 0).
  uint32_t WriteNewBlob(uint32_t count, TStream& stream);
  // Appends the chain's bytes to the stream; returns their number. Raises 8581 for a block
  // length beyond the block or a chain that runs in a circle. With most, a chain of more
  // bytes, or of more blocks than most (empty blocks: damaged), stops there instead (returning
  // a number above most; nothing more is appended): a chain whose length is known needs no
  // record of the blocks it visited to end.
  uint32_t ReadBlob(uint32_t address, TStream& stream, uint32_t most = kNoLimit);
  // The same, appending to out.
  uint32_t ReadBlob(uint32_t address, std::string& out, uint32_t most = kNoLimit);
  static constexpr uint32_t kNoLimit = UINT32_MAX;
  // Writes a new chain here holding the length bytes of source's chain at address; returns its
  // first block. A value that fits one block here goes straight from source's blocks into
  // it, without a stream between. When the chain does not hold exactly length bytes nothing
  // is written and 0 is returned, read telling how many it holds (above length: more).
  // Raises as ReadBlob does for a block length beyond the block. REQUIRES: length > 0.
  uint32_t CopyBlob(TBlobInterface& source, uint32_t address, uint32_t length, uint32_t& read);
  // Overwrites the chain with the stream's bytes, growing it with a new chain or freeing its
  // unused tail; returns address. REQUIRES: the stream is not empty.
  uint32_t UpdateBlob(uint32_t address, uint32_t old_length, TStream& stream);
  // Releases every block of the chain; a damaged chain (8963) is left as it is.
  void FreeBlob(uint32_t address);

  // Reads the first blocks of the chains at addresses together (the block interface's
  // ReadBlocks: a part page miss among them costs one system call for many), and keeps them,
  // so that the reads of those chains (ReadBlob, a copy's CopyBlob) take their first block
  // from here instead of reading it again; blocks read ahead before are dropped. They stay
  // until ForgetReadAhead, which the owner calls whenever they may differ from the file's. 0
  // is left out. When the read fails nothing is kept (each chain's own read meets the fault
  // in its turn) and false is returned.
  bool ReadAhead(const uint32_t* addresses, size_t count);
  void ForgetReadAhead() { ahead_addresses_.clear(); }
  // How many first blocks are kept, and how many chain reads took theirs from here.
  size_t AheadBlocks() const { return ahead_addresses_.size(); }
  uint64_t AheadHits() const { return ahead_hits_; }

  std::string ClassName() const override { return "TBlobInterface"; }

 private:
  // Reads the block at address into the buffer and checks its length and, given visited,
  // that the chain has not visited it before; returns its next address.
  uint32_t ReadChainBlock(uint32_t address, TChainVisits* visited,
                          const char* context);
  uint32_t DataSize() const { return block_size_ - 8; }
  // The block read ahead at address (ReadAhead), or null.
  const uint8_t* AheadBlock(uint32_t address) {
    return ahead_addresses_.empty() ? nullptr : FindAheadBlock(address);
  }
  const uint8_t* FindAheadBlock(uint32_t address);
  // ReadBlob, handing each block's bytes to append (const uint8_t*, uint32_t).
  template <class Append>
  uint32_t ReadChain(uint32_t address, uint32_t most, Append append);

  uint32_t block_size_ = 0;
  TBaseIOInterface* io_ = nullptr;  // not owned
  std::vector<uint8_t> buffer_;     // one block
  std::vector<uint32_t> chain_;     // the blocks of a chain being freed
  // The blocks read ahead one after the other in ahead_, their addresses in ahead_addresses_.
  // The chains are mostly read in the order their blocks were read ahead: a look starts where
  // the last one found its block (ahead_next_).
  std::vector<uint8_t> ahead_;
  std::vector<uint32_t> ahead_addresses_;
  size_t ahead_next_ = 0;
  uint64_t ahead_hits_ = 0;
};
