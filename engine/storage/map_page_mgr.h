// TMapPageMgr: the allocation map of the database file, a chain of map pages with one
// 16-bit entry per page of the file.
//
// Map page layout (little-endian): 0 index of the page in the chain, 4 address of the next
// map page (0 for the last), 8 offset in this page of the first free entry (0: none), 10..19
// zero, from 20 the entries. With E = (page size - 20) / 2 entries per map page, entry k of
// map page m describes file page m x E + k. An entry is 0 for a page never handed out, has
// bit 15 set for a free page (bits 0..14: offset of the next free entry of this map page, 0
// ending the chain; the chain is kept in ascending order), and otherwise holds the owner:
// table number x 16 + usage (1 header and definition blocks, 2 map page, 8 index nodes,
// 9 records, 10 blobs).
//
// Every change runs under the disk manager's header write lock; map pages are read and
// written raw through the disk manager. Values read from a map page (chain offsets, page
// addresses, the map page count) are checked before use: a damaged map raises 8581 and never
// makes a walk run out of the page or for ever.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/engine_errors.h"

class TDiskMgr;
class TGlobalHdr;

// Usages of pages in the map.
inline constexpr uint16_t kUsageHeader = 1;
inline constexpr uint16_t kUsageMapPage = 2;
inline constexpr uint16_t kUsageIndex = 8;
inline constexpr uint16_t kUsageRecords = 9;
inline constexpr uint16_t kUsageBlobs = 10;
// Bit of a free map entry.
inline constexpr uint16_t kMapEntryFree = 0x8000;

class TMapPageMgr : public TErrorSender {
 public:
  // REQUIRES: page_size is a power of two above 20.
  explicit TMapPageMgr(uint32_t page_size);

  // Neither is owned; both must outlive every call.
  void SetDiskMgr(TDiskMgr* disk_mgr) { disk_mgr_ = disk_mgr; }
  void SetGlobalHdr(TGlobalHdr* global_hdr) { global_hdr_ = global_hdr; }

  // Finds count adjacent free pages and takes them out of the free chain (their entries are
  // set by the caller). Returns the first page's address, -1 when there is no such run.
  int64_t FindEmptyPages(uint32_t count);
  // FindEmptyPages with 0 in place of -1.
  uint32_t FindEmptyPagesOrZero(uint32_t count);
  // Records value for the count pages from address, cutting the run where it crosses into
  // the next map page's range. A value with bit 15 frees the pages.
  void SetMapEntriesForRun(uint16_t value, uint32_t address, uint32_t count);
  // SetMapEntriesForRun for a run lying within one map page's range; adds a map page when
  // the run is the first to need it.
  void SetMapEntryFlags(uint16_t value, uint32_t address, uint32_t count);
  // Frees every page owned by table (with usage when match_usage) and lists their addresses
  // in map order.
  void FreeTablePages(uint32_t table_number, uint16_t usage, std::vector<uint32_t>& list,
                      bool match_usage);
  // Lists the same pages without changing anything.
  void ListTablePages(uint32_t table_number, uint16_t usage, std::vector<uint32_t>& list,
                      bool match_usage);
  // Address of the first map page whose free chain is not empty; 0 when none.
  uint32_t SearchMapsForFirstEmptyMapPage();
  // The map entry of the page at address (inspection and tests).
  uint16_t MapEntry(uint32_t address);

  uint32_t EntriesPerPage() const { return entries_; }
  std::string ClassName() const override { return "TMapPageMgr"; }

 private:
  // Lists (and, with free_them, frees) the pages owned by table, in map order.
  void ScanTablePages(uint32_t table_number, uint16_t usage, std::vector<uint32_t>& list,
                      bool match_usage, bool free_them, const char* context);
  // Reads map page m into the buffer and returns its address. Raises 8581 when m is not
  // below the map page count or the chain breaks. The chain only ever grows at its end, so
  // the addresses walked once are kept (known_) and a later search reads only the page it
  // wants, unless the file went back to an earlier state since or that page does not carry
  // its own index: then the chain is walked again from its start.
  uint32_t SearchMapsForMapPage(uint32_t m);
  // Forgets the kept addresses when the file went back to an earlier state since they were
  // walked or the chain no longer starts where it did.
  void CheckKnownChain();
  // Appends a new empty map page, links it from the last one and returns its address; the
  // buffer then holds the new page. The caller raises the count.
  uint32_t AddMapPage();
  // On the map page in the buffer: finds and unchains count adjacent free entries; returns
  // the first one's entry index or -1.
  int FindEmptyPagesInMap(uint32_t count);
  // Tries every map page in chain order; sets *map_index and returns the entry index, or -1.
  int SearchMapsForEmptyPages(uint32_t count, uint32_t* map_index);
  // The free chain of the page in the buffer as entry offsets in chain order.
  std::vector<uint16_t> ReadChain(const char* context) const;
  // Links the entries in the given order, the first at the head.
  void WriteChain(const std::vector<uint16_t>& chain);
  // Sorts the buffer's free chain into ascending order.
  void SortFreeChain();
  // Index stored in the map page in the buffer, checked against the map page count.
  uint32_t CurrentMapIndex(const char* context) const;
  // The map page count, checked against what a 32-bit file can hold.
  uint32_t MapPageCount(const char* context) const;
  void ReadMapPage(uint32_t address, const char* context);
  void WriteMapPage(uint32_t address);
  uint16_t Entry(uint32_t offset) const;
  void SetEntry(uint32_t offset, uint16_t value);
  uint32_t PageAddress(uint32_t map_index, uint32_t entry) const {
    return (map_index * entries_ + entry) << page_shift_;
  }

  uint32_t entries_;              // entries per map page
  uint32_t page_shift_;           // log2 of the page size
  uint32_t page_size_;
  std::vector<uint8_t> buffer_;   // one map page, owned
  TDiskMgr* disk_mgr_ = nullptr;  // not owned
  TGlobalHdr* global_hdr_ = nullptr;  // not owned
  // Addresses of map pages 0, 1, ... as this connection last walked or added them, valid
  // while the file's count of returns to an earlier state is known_reverts_.
  std::vector<uint32_t> known_;
  uint64_t known_reverts_ = 0;
};
