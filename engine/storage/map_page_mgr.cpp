// The allocation map: which page of the database file belongs to which table and usage,
// and which pages are free. It sits beside the global header, directly above the page file,
// and is driven by the disk manager under its header lock. The free entries of a map page
// are handled as a list of entry offsets in chain order: read with every link checked,
// changed in memory, and linked again when the page is written back.
#include "engine/storage/map_page_mgr.h"

#include <algorithm>

#include "engine/storage/binary_le.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/global_header.h"
#include "platform/core/exception.h"

namespace {

const char kMapPageMgrUnit[] = "mappagemgr";
constexpr uint32_t kMapHeaderSize = 20;
constexpr uint32_t kMapIndexOffset = 0;
constexpr uint32_t kMapNextOffset = 4;
constexpr uint32_t kMapChainHeadOffset = 8;

}  // namespace

// A map page is a 20-byte header followed by 16-bit entries, so a 4096-byte page gives (4096 - 20)
// / 2 = 2038 entries, and halving 4096 down to 1 gives a shift of 12.
TMapPageMgr::TMapPageMgr(uint32_t page_size)
    : entries_((page_size - kMapHeaderSize) / 2), page_shift_(0), page_size_(page_size) {
  Assert(page_size > kMapHeaderSize && (page_size & (page_size - 1)) == 0,
         "Invalid map page size", kMapPageMgrUnit);
  for (uint32_t p = page_size; p > 1; p >>= 1) ++page_shift_;
  buffer_.assign(page_size, 0);
}

uint16_t TMapPageMgr::Entry(uint32_t offset) const { return GetLE16(buffer_.data() + offset); }

void TMapPageMgr::SetEntry(uint32_t offset, uint16_t value) {
  PutLE16(buffer_.data() + offset, value);
}

uint32_t TMapPageMgr::MapPageCount(const char* context) const {
  // A 32-bit file holds at most 2^32 >> shift pages, so no more map pages than this.
  const uint64_t most = ((uint64_t{1} << 32) >> page_shift_) / entries_ + 1;
  // Zero is refused because a map has at least its first page. With 4096-byte pages and 2038
  // entries per map page, the accepted range is 1 to 515.
  const uint32_t count = global_hdr_->MapPageCount();
  if (count == 0 || count > most) RaiseEngineError(8581, context, "Map Page pageno invalid", this);
  return count;
}

void TMapPageMgr::ReadMapPage(uint32_t address, const char* context) {
  // A link of 0 ends the chain, so a walk that runs past the last map page stops here instead of
  // reading page 0 as a map. The mask test relies on the page size being a power of two.
  if (address == 0 || (address & (page_size_ - 1)) != 0)
    RaiseEngineError(8581, context, "Illegal map page address", this);
  // The single buffer is overwritten, so changes to the page held before are lost unless
  // WriteMapPage ran first.
  disk_mgr_->ReadPages(address, 1, buffer_.data(), 0, 0);
}

void TMapPageMgr::WriteMapPage(uint32_t address) {
  disk_mgr_->WritePages(address, 1, buffer_.data(), 0, 0);
}

// The global header gives the first free map page by address only; its index, needed to turn an
// entry into a file address, has to come from the page itself.
uint32_t TMapPageMgr::CurrentMapIndex(const char* context) const {
  const uint32_t index = GetLE32(buffer_.data() + kMapIndexOffset);
  if (index >= MapPageCount(context)) RaiseEngineError(8581, context, "Map Page pageno invalid", this);
  return index;
}

std::vector<uint16_t> TMapPageMgr::ReadChain(const char* context) const {
  std::vector<uint16_t> chain;
  const uint32_t last = kMapHeaderSize + 2 * (entries_ - 1);
  uint32_t offset = Entry(kMapChainHeadOffset);
  while (offset != 0) {
    // Every link must name an entry of this page, and a chain longer than the page's
    // entries has a cycle.
    if (offset < kMapHeaderSize || offset > last || (offset - kMapHeaderSize) % 2 != 0 ||
        chain.size() >= entries_ || (Entry(offset) & kMapEntryFree) == 0)
      RaiseEngineError(8581, context, "Empty segment found is invalid", this);
    chain.push_back(static_cast<uint16_t>(offset));
    // Dropping bit 15 leaves the link: 0x8018 leads on to offset 24, and 0x8000 gives 0 and ends
    // the loop.
    offset = Entry(offset) & 0x7FFF;
  }
  return chain;
}

// Rewrites the head and the entries listed, nothing else. For {20, 24} the head becomes 20, entry
// 20 becomes 0x8018 and entry 24 becomes 0x8000. An entry dropped from the list keeps its old
// value until SetMapEntryFlags gives it an owner.
void TMapPageMgr::WriteChain(const std::vector<uint16_t>& chain) {
  SetEntry(kMapChainHeadOffset, chain.empty() ? 0 : chain.front());
  for (size_t i = 0; i < chain.size(); ++i)
    SetEntry(chain[i], static_cast<uint16_t>(kMapEntryFree | (i + 1 < chain.size() ? chain[i + 1] : 0)));
}

void TMapPageMgr::SortFreeChain() {
  std::vector<uint16_t> chain = ReadChain("TMapPageMgr.SortFreeChain");
  if (chain.empty()) return;
  std::sort(chain.begin(), chain.end());
  WriteChain(chain);
}

void TMapPageMgr::CheckKnownChain() {
  const uint64_t reverts = disk_mgr_->File().Reverts();
  if (known_reverts_ != reverts || (!known_.empty() && known_[0] != global_hdr_->FirstMapPage()))
    known_.clear();
  // Stored even when nothing was cleared, so that addresses walked from now on are tied to the
  // present state of the file.
  known_reverts_ = reverts;
}

// On return the buffer holds map page m whichever path was taken; SetMapEntryFlags, AddMapPage and
// MapEntry go on to work on it without reading again.
uint32_t TMapPageMgr::SearchMapsForMapPage(uint32_t m) {
  const char* context = "TMapPageMgr.SearchMapsForMapPage";
  if (m >= MapPageCount(context)) RaiseEngineError(8581, context, "Map Page pageno invalid", this);
  CheckKnownChain();
  if (m < known_.size()) {
    ReadMapPage(known_[m], context);
    if (GetLE32(buffer_.data() + kMapIndexOffset) == m) return known_[m];
    known_.clear();  // not what was kept: walked again
  }
  // From the last page known on (the first when none is).
  uint32_t i = 0;
  uint32_t address = global_hdr_->FirstMapPage();
  // With pages 0 to 2 known and m = 5, page 2 is read again for its link and three more pages are
  // followed.
  if (!known_.empty()) {
    i = static_cast<uint32_t>(known_.size() - 1);
    address = known_.back();
  } else {
    known_.push_back(address);
  }
  ReadMapPage(address, context);
  for (; i < m; ++i) {
    address = GetLE32(buffer_.data() + kMapNextOffset);
    if (address == 0) RaiseEngineError(8581, context, "Map Page address invalid", this);
    ReadMapPage(address, context);
    // Added only after the read succeeded, so known_ stays a gapless list in which position equals
    // chain index.
    known_.push_back(address);
  }
  return address;
}

// The count has not been raised yet, so it serves as the index of the new page, and count - 1 is
// still the last page of the chain. The page is appended first because its address is needed for
// the link.
uint32_t TMapPageMgr::AddMapPage() {
  const uint32_t count = MapPageCount("TMapPageMgr.AddMapPage");
  std::fill(buffer_.begin(), buffer_.end(), 0);
  PutLE32(buffer_.data() + kMapIndexOffset, count);
  const uint32_t address = disk_mgr_->AppendPages(buffer_.data(), 1, 0, 0);
  const uint32_t last_address = SearchMapsForMapPage(count - 1);
  PutLE32(buffer_.data() + kMapNextOffset, address);
  WriteMapPage(last_address);
  // Only a list that reaches the old last page may be extended; otherwise the new address would
  // land at the wrong position.
  if (known_.size() == count) known_.push_back(address);
  // The search loaded the old last page into the buffer, so the empty new page is built again for
  // the caller, matching what was appended.
  std::fill(buffer_.begin(), buffer_.end(), 0);
  PutLE32(buffer_.data() + kMapIndexOffset, count);
  return address;
}

// Takes the first run that fits. With chain {20, 24, 26, 28} and count 2, the run restarts at 24,
// is complete at 26, leaves {20, 28} and returns (24 - 20) / 2 = 2. Only the buffer changes, so
// the caller must write the page.
int TMapPageMgr::FindEmptyPagesInMap(uint32_t count) {
  std::vector<uint16_t> chain = ReadChain("TMapPageMgr.FindEmptyPagesInMap");
  if (chain.empty() || count == 0) return -1;
  size_t run_start = 0;
  for (size_t i = 0; i < chain.size(); ++i) {
    // Neighbouring pages have entries two bytes apart, so any other step starts a new run. This
    // finds runs only where the chain is ascending.
    if (i == 0 || chain[i] != chain[i - 1] + 2) run_start = i;
    if (i - run_start + 1 == count) {
      const uint16_t first = chain[run_start];
      chain.erase(chain.begin() + static_cast<ptrdiff_t>(run_start),
                  chain.begin() + static_cast<ptrdiff_t>(i + 1));
      WriteChain(chain);
      return (first - kMapHeaderSize) / 2;
    }
  }
  return -1;
}

int TMapPageMgr::SearchMapsForEmptyPages(uint32_t count, uint32_t* map_index) {
  const char* context = "TMapPageMgr.SearchMapsForEmptyPages";
  const uint32_t pages = MapPageCount(context);
  uint32_t address = global_hdr_->FirstMapPage();
  // Bounded by the page count rather than by the link, so a chain that loops cannot keep the
  // search going. A run spread over two map pages is not found, since each page is searched alone.
  for (uint32_t m = 0; m < pages; ++m) {
    ReadMapPage(address, context);
    const int found = FindEmptyPagesInMap(count);
    if (found >= 0) {
      WriteMapPage(address);
      *map_index = m;
      return found;
    }
    address = GetLE32(buffer_.data() + kMapNextOffset);
  }
  return -1;
}

// Tries the map page named by the global header first and walks the whole chain only if that has
// no fitting run. The header field stays as it is even when the last free entry is taken;
// SetMapEntryFlags moves it on once the run's owner is recorded.
int64_t TMapPageMgr::FindEmptyPages(uint32_t count) {
  const uint32_t first_free = global_hdr_->FirstFreeMapPage();
  if (first_free == 0) return -1;
  const char* context = "TMapPageMgr.FindEmptyPages";
  ReadMapPage(first_free, context);
  uint32_t map_index = CurrentMapIndex(context);
  int entry = FindEmptyPagesInMap(count);
  if (entry >= 0)
    WriteMapPage(first_free);
  else
    entry = SearchMapsForEmptyPages(count, &map_index);
  if (entry < 0) return -1;
  // The wider type keeps addresses of 2 GB and above positive, so they cannot be mistaken for the
  // -1 result.
  return int64_t{PageAddress(map_index, static_cast<uint32_t>(entry))};
}

uint32_t TMapPageMgr::FindEmptyPagesOrZero(uint32_t count) {
  const int64_t address = FindEmptyPages(count);
  return address < 0 ? 0 : static_cast<uint32_t>(address);
}

void TMapPageMgr::SetMapEntriesForRun(uint16_t value, uint32_t address, uint32_t count) {
  while (count > 0) {
    const uint32_t page = address >> page_shift_;
    // With 2038 entries per map page, a run of 5 from page 2036 is cut into 2 entries at the end
    // of map page 0 and 3 at the start of map page 1.
    const uint32_t in_range = std::min(count, entries_ - page % entries_);
    SetMapEntryFlags(value, address, in_range);
    address += in_range << page_shift_;
    count -= in_range;
  }
}

void TMapPageMgr::SetMapEntryFlags(uint16_t value, uint32_t address, uint32_t count) {
  const char* context = "TMapPageMgr.SetMapEntryFlags";
  const uint32_t page = address >> page_shift_;
  const uint32_t m = page / entries_;
  const uint32_t first = kMapHeaderSize + 2 * (page % entries_);
  Assert(page % entries_ + count <= entries_, "Map run crosses a map page", kMapPageMgrUnit);
  const bool freeing = (value & kMapEntryFree) != 0;
  const uint32_t map_pages = MapPageCount(context);
  uint32_t map_address = 0;
  bool added = false;
  // The map grows by one page at a time, so only the index right after the last may be new, and
  // only for pages being given an owner. Pages no map page describes cannot be freed.
  if (m > map_pages || (freeing && m == map_pages))
    RaiseEngineError(8581, context, "Error in setting map flags - mapping corrupted", this);
  if (m == map_pages) {
    map_address = AddMapPage();
    // The count must be raised before the new page is looked up by index, as the call at the end
    // of this method may do.
    global_hdr_->SetMapPageCount(map_pages + 1);
    added = true;
  } else {
    map_address = SearchMapsForMapPage(m);
  }
  // Either branch left map page m in the buffer. The chain must be read before any entry is set,
  // because the links are stored in the entries themselves.
  std::vector<uint16_t> chain = ReadChain(context);
  const uint32_t end = first + 2 * count;
  if (freeing) {
    if (std::is_sorted(chain.begin(), chain.end())) {
      // The chain is kept in address order: the run's entries take the place of those of
      // its entries already chained, between the two neighbours found by halving.
      const auto from = std::lower_bound(chain.begin(), chain.end(), first);
      const auto to = std::lower_bound(from, chain.end(), end);
      // For chain {20, 24, 30} and a run from 22 of 3 entries, 24 is erased and three slots are
      // inserted, giving {20, 22, 24, 26, 30}. An entry already free is thus not chained twice.
      auto at = chain.insert(chain.erase(from, to), count, uint16_t{0});
      for (uint32_t offset = first; offset < end; offset += 2)
        *at++ = static_cast<uint16_t>(offset);
    } else {
      // A chain out of order is put in order as a whole.
      for (uint32_t offset = first; offset < end; offset += 2)
        if (std::find(chain.begin(), chain.end(), offset) == chain.end())  // never chained twice
          chain.push_back(static_cast<uint16_t>(offset));
      std::sort(chain.begin(), chain.end());
    }
  } else {
    for (uint32_t offset = first; offset < end; offset += 2) SetEntry(offset, value);
    // Entries obtained through FindEmptyPages have left the chain already; this covers a run that
    // is still chained, whose new values WriteChain would otherwise overwrite with links.
    chain.erase(std::remove_if(chain.begin(), chain.end(),
                               [&](uint16_t offset) { return offset >= first && offset < end; }),
                chain.end());
  }
  WriteChain(chain);
  WriteMapPage(map_address);
  // The page has to be on disk by now, as the search for another free page reads the map pages
  // afresh into the same buffer.
  if (chain.empty()) {
    if (global_hdr_->FirstFreeMapPage() == map_address)
      global_hdr_->SetFirstFreeMapPage(SearchMapsForFirstEmptyMapPage());
  } else if (global_hdr_->FirstFreeMapPage() == 0 || global_hdr_->FirstFreeMapPage() > map_address) {
    global_hdr_->SetFirstFreeMapPage(map_address);
  }
  // The new map page occupies a file page too and needs its own entry. This comes last because the
  // nested call reuses the buffer.
  if (added) SetMapEntryFlags(kUsageMapPage, map_address, 1);
}

uint32_t TMapPageMgr::SearchMapsForFirstEmptyMapPage() {
  const char* context = "TMapPageMgr.SearchMapsForFirstEmptyMapPage";
  const uint32_t pages = MapPageCount(context);
  uint32_t address = global_hdr_->FirstMapPage();
  for (uint32_t m = 0; m < pages; ++m) {
    ReadMapPage(address, context);
    if (Entry(kMapChainHeadOffset) != 0) return address;
    address = GetLE32(buffer_.data() + kMapNextOffset);
  }
  return 0;
}

void TMapPageMgr::ScanTablePages(uint32_t table_number, uint16_t usage,
                                 std::vector<uint32_t>& list, bool match_usage, bool free_them,
                                 const char* context) {
  list.clear();
  // Table 5 with usage 9 is matched as 5 x 16 + 9 = 89; without the usage, the entry shifted right
  // by 4 is compared with 5, which accepts 80 to 95.
  const uint32_t target = match_usage ? table_number * 16 + usage : table_number;
  const uint32_t pages = MapPageCount(context);
  uint32_t address = global_hdr_->FirstMapPage();
  uint32_t first_with_free = 0;
  for (uint32_t m = 0; m < pages; ++m) {
    ReadMapPage(address, context);
    std::vector<uint16_t> chain;
    if (free_them) chain = ReadChain(context);
    bool changed = false;
    for (uint32_t k = 0; k < entries_; ++k) {
      const uint32_t offset = kMapHeaderSize + 2 * k;
      const uint16_t value = Entry(offset);
      // Free entries are skipped before the comparison, since their low bits are a link and not an
      // owner.
      if (value == 0 || (value & kMapEntryFree) != 0) continue;
      if ((match_usage ? value : value >> 4) != target) continue;
      list.push_back(PageAddress(m, k));
      if (free_them) chain.push_back(static_cast<uint16_t>(offset));
      changed = true;
    }
    if (free_them && changed) {
      // The freed entries were added behind the existing ones, so sorting restores the ascending
      // order that run searches need.
      std::sort(chain.begin(), chain.end());
      WriteChain(chain);
      WriteMapPage(address);
    }
    if (first_with_free == 0 && !chain.empty()) first_with_free = address;
    address = GetLE32(buffer_.data() + kMapNextOffset);
  }
  // When only listing, the chains stay empty, so this is not reached and the global header is left
  // alone.
  if (first_with_free != 0) global_hdr_->SetFirstFreeMapPage(first_with_free);
}

void TMapPageMgr::FreeTablePages(uint32_t table_number, uint16_t usage,
                                 std::vector<uint32_t>& list, bool match_usage) {
  ScanTablePages(table_number, usage, list, match_usage, true, "TMapPageMgr.FreeTablePages");
}

void TMapPageMgr::ListTablePages(uint32_t table_number, uint16_t usage,
                                 std::vector<uint32_t>& list, bool match_usage) {
  ScanTablePages(table_number, usage, list, match_usage, false, "TMapPageMgr.ListTablePages");
}

uint16_t TMapPageMgr::MapEntry(uint32_t address) {
  const uint32_t page = address >> page_shift_;
  // A page beyond the mapped range reads as 0, the same as one never handed out, instead of
  // raising an error.
  if (page / entries_ >= MapPageCount("TMapPageMgr.MapEntry")) return 0;
  SearchMapsForMapPage(page / entries_);
  return Entry(kMapHeaderSize + 2 * (page % entries_));
}
