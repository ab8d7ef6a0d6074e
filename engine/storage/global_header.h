// TGlobalHdr: the database file's global header, 128 bytes at offset 1024, held in memory.
//
// It anchors the allocation map (first map page, number of map pages, first map page known
// to have free entries) and holds the heads of the free-block lists of the global block
// interfaces (block_io.h). Every item is a little-endian 32-bit value at a byte offset. The
// disk manager reads and writes the buffer as a whole under its header lock (disk_mgr.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/engine_errors.h"

// Byte offsets of the header items.
inline constexpr uint32_t kHdrFirstFreeMapPage = 16;
inline constexpr uint32_t kHdrFirstMapPage = 20;
inline constexpr uint32_t kHdrMapPageCount = 24;
inline constexpr uint32_t kHdrUserHdrFirstEmpty = 28;    // user tables' header blocks
inline constexpr uint32_t kHdrSystemHdrFirstEmpty = 32;  // system tables' header blocks
inline constexpr uint32_t kHdrIndexFirstEmpty = 36;      // index nodes of every table

class TGlobalHdr : public TErrorSender {
 public:
  void SetSize(uint32_t size) { size_ = size; }
  void SetOffset(uint32_t offset) { offset_ = offset; }
  // Allocates the zeroed buffer of Size bytes. Raises 8581 when the size is 0.
  void Initialize();

  uint32_t FirstFreeMapPage() const { return Item(kHdrFirstFreeMapPage); }
  uint32_t FirstMapPage() const { return Item(kHdrFirstMapPage); }
  uint32_t MapPageCount() const { return Item(kHdrMapPageCount); }
  uint32_t SystemHdrFirstEmpty() const { return Item(kHdrSystemHdrFirstEmpty); }
  uint32_t IndexFirstEmpty() const { return Item(kHdrIndexFirstEmpty); }
  void SetFirstFreeMapPage(uint32_t address) { SetItem(address, kHdrFirstFreeMapPage); }
  void SetFirstMapPage(uint32_t address) { SetItem(address, kHdrFirstMapPage); }
  void SetMapPageCount(uint32_t count) { SetItem(count, kHdrMapPageCount); }

  // Stores value at offset; the changed flag is set only when the stored value differed.
  // REQUIRES: offset + 4 <= Size (EAssertionFailed otherwise).
  void SetItem(uint32_t value, uint32_t offset);
  // A global block interface's item: raises 8581 for offset 0 or from 128 on, else SetItem.
  void SetHdrItem(uint32_t value, uint32_t offset);
  // A global block interface's item: raises 8581 for offset 0 or from 128 on.
  uint32_t GlobalInterfaceGetHdrItem(uint32_t offset) const;

  void SetDirty(bool dirty) { changed_ = dirty; }
  void SetLoaded(bool loaded) { loaded_ = loaded; }
  bool Dirty() const { return changed_; }
  bool Loaded() const { return loaded_; }
  uint32_t Size() const { return size_; }
  uint32_t Offset() const { return offset_; }
  uint8_t* Buffer() { return buffer_.data(); }
  const uint8_t* Buffer() const { return buffer_.data(); }

  std::string ClassName() const override { return "TGlobalHdr"; }

 private:
  // The value at offset. REQUIRES: offset + 4 <= Size.
  uint32_t Item(uint32_t offset) const;
  void CheckInterfaceOffset(uint32_t offset, const char* context) const;

  bool changed_ = false;         // the buffer differs from the file
  uint32_t size_ = 128;          // bytes of the header
  std::vector<uint8_t> buffer_;  // the header's bytes, owned
  uint32_t offset_ = 1024;       // file offset of the header
  bool loaded_ = false;          // the buffer was read from the file
};
