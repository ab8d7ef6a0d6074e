// The global header of the database file: the anchors of the allocation map and the heads
// of the global free-block lists, kept in memory between the disk manager's reads and
// writes. It sits beside the allocation map, just above the page file.
#include "engine/storage/global_header.h"

#include "engine/storage/binary_le.h"

namespace {
const char kGlobalHeaderUnit[] = "globalheader";
}

void TGlobalHdr::Initialize() {
  if (size_ == 0)
    RaiseEngineError(8581, "TGlobalHdr.Initialize", "Unable to initialize header - size not set",
                     this);
  buffer_.assign(size_, 0);
}

uint32_t TGlobalHdr::Item(uint32_t offset) const {
  Assert(uint64_t{offset} + 4 <= buffer_.size(), "Global header item out of range", kGlobalHeaderUnit);
  return GetLE32(buffer_.data() + offset);
}

void TGlobalHdr::SetItem(uint32_t value, uint32_t offset) {
  if (Item(offset) == value) return;
  PutLE32(buffer_.data() + offset, value);
  changed_ = true;
}

void TGlobalHdr::CheckInterfaceOffset(uint32_t offset, const char* context) const {
  if (offset == 0 || offset >= 128 || uint64_t{offset} + 4 > size_)
    RaiseEngineError(8581, context, "DB Header. Item offset is out of range", this);
}

void TGlobalHdr::SetHdrItem(uint32_t value, uint32_t offset) {
  CheckInterfaceOffset(offset, "TGlobalHdr.SetHdrItem");
  SetItem(value, offset);
}

uint32_t TGlobalHdr::GlobalInterfaceGetHdrItem(uint32_t offset) const {
  CheckInterfaceOffset(offset, "TGlobalHdr.GlobalInterfaceGetHdrItem");
  return Item(offset);
}
