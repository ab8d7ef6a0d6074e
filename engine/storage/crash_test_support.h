// Test support for the crash-safety tests: a table of items with four indexes and notes, the
// rows it must hold as a model, a restructure that rebuilds its records, and the checks a
// database file must pass after a program died, a write failed or the power went: every
// index walks exactly the model's rows in key order and counts them, every row and note
// reads back whole, the allocation map knows exactly the pages of the file, and a new row
// (with its auto-increment value) can still be added.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/disk_test_support.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"

namespace crash_test {

inline constexpr uint32_t kPage = 4096;

struct TItem {
  int val = 0;
  std::string text;
  std::string note;
  bool operator==(const TItem& other) const {
    return val == other.val && text == other.text && note == other.note;
  }
};
using TModel = std::map<int, TItem>;  // by ID

// A text of 60 characters that sorts in neither ID nor value order, so that new rows land
// all over the text index and fill its leaves fast.
inline std::string TextOf(int id, int version) {
  char head[32];
  std::snprintf(head, sizeof head, "%05d-%d-%d-",
                static_cast<int>((int64_t{id} * 7919 + int64_t{version} * 104729) % 100000), id,
                version);
  std::string text = head;
  text.resize(60, static_cast<char>('a' + (id + version) % 26));
  return text;
}

// A note of some hundred bytes to several pages, or none.
inline std::string NoteOf(int id, int version, int length) {
  if (length == 0) return {};
  std::string note = "Note " + std::to_string(id) + "/" + std::to_string(version) + ":";
  note.resize(static_cast<size_t>(length), static_cast<char>('A' + (id * 3 + version) % 26));
  return note;
}

// Items: ID (unique "PK"), Seq auto-increment (unique "BySeq"), Val ("ByVal"), Text
// String(60) ("ByText"), Note memo.
inline void CreateItemsTable(TQvoDataBase& db, const std::string& name) {
  TQvoTable table;
  table.SetDataBase(&db);
  table.SetTableName(name);
  table.FieldDefs().Add("ID", ftInteger);
  table.FieldDefs().Add("Seq", ftAutoInc);
  table.FieldDefs().Add("Val", ftInteger);
  table.FieldDefs().Add("Text", ftString, 60);
  table.FieldDefs().Add("Note", ftMemo);
  table.IndexDefs().Add("PK", "ID", ixPrimary | ixUnique);
  table.IndexDefs().Add("BySeq", "Seq", ixUnique);
  table.IndexDefs().Add("ByVal", "Val", 0);
  table.IndexDefs().Add("ByText", "Text", 0);
  table.ExecCreateTable();
}

inline void OpenTable(TQvoDataBase& db, TQvoTable& table, const std::string& name) {
  table.SetDataBase(&db);
  table.SetTableName(name);
  table.Open();
  table.SetIndexName("PK");
}

// Adds the item, or changes it when its ID is there.
inline void PutItem(TQvoTable& table, int id, const TItem& item) {
  table.SetIndexName("PK");
  if (table.FindKey({Variant(id)})) {
    table.Edit();
  } else {
    table.Append();
    table.FieldByName("ID").SetAsInteger(id);
  }
  table.FieldByName("Val").SetAsInteger(item.val);
  table.FieldByName("Text").SetAsString(item.text);
  if (item.note.empty())
    table.FieldByName("Note").Clear();
  else
    table.FieldByName("Note").SetAsString(item.note);
  table.Post();
}

inline void DeleteItem(TQvoTable& table, int id) {
  table.SetIndexName("PK");
  if (table.FindKey({Variant(id)})) table.Delete();
}

// A new database file name in folder, with the table Items holding model (written without
// flushing).
inline void CreateItemsDatabase(const std::string& folder, const std::string& name,
                                const TModel& model) {
  TQvoDataBase db;
  db.SetDirectory(folder);
  db.SetDataBaseName(name);
  db.SetFlushToDisk(false);
  db.CreateDatabase();
  db.Open();
  CreateItemsTable(db, "Items");
  TQvoTable items;
  OpenTable(db, items, "Items");
  db.StartTransaction();
  for (const auto& [id, item] : model) PutItem(items, id, item);
  db.Commit();
}

// Rebuilds every record of table, closed after reading its definition, with blocks of
// blob_size bytes for its notes, holding the database alone meanwhile.
inline void RebuildWithBlobSize(TQvoDataBase& db, TQvoTable& table, int blob_size) {
  db.BeginExclusiveUse();
  TRestructureOptions options;
  options.SetBlobSize = true;
  options.BlobSize = blob_size;
  table.RestructureTable(options);
  db.EndExclusiveUse();
}

// The problems found in table against model, "" when there are none: every index must walk
// the model's rows once each, whole, in key order, and count as many.
inline std::string CheckItems(TQvoTable& table, const TModel& model) {
  std::string problems;
  auto problem = [&](const std::string& text) {
    if (problems.size() < 600) problems += text + "\n";
  };
  try {
    for (const std::string index : {"PK", "BySeq", "ByVal", "ByText"}) {
      table.SetIndexName(index);
      const int count = table.RecordCount();
      if (count != static_cast<int>(model.size()))
        problem(index + ": RecordCount " + std::to_string(count) + " of " +
                std::to_string(model.size()));
      std::set<int> seen;
      std::string last_key;
      int walked = 0;
      for (table.First(); !table.Eof(); table.Next()) {
        ++walked;
        const int id = table.FieldByName("ID").AsInteger();
        const TItem item{table.FieldByName("Val").AsInteger(), table.FieldByName("Text").AsString(),
                         table.FieldByName("Note").AsString()};
        char key[80];
        if (index == "PK")
          std::snprintf(key, sizeof key, "%012d", id);
        else if (index == "BySeq")
          std::snprintf(key, sizeof key, "%012d", table.FieldByName("Seq").AsInteger());
        else if (index == "ByVal")
          std::snprintf(key, sizeof key, "%012d", item.val);
        else
          std::snprintf(key, sizeof key, "%s", item.text.c_str());
        if (key < last_key || (index != "ByVal" && index != "ByText" && key == last_key))
          problem(index + ": out of order at " + std::to_string(id));
        last_key = key;
        if (!seen.insert(id).second) problem(index + ": row " + std::to_string(id) + " twice");
        const auto expected = model.find(id);
        if (expected == model.end())
          problem(index + ": row " + std::to_string(id) + " unexpected");
        else if (!(expected->second == item))
          problem(index + ": row " + std::to_string(id) + " differs");
      }
      if (walked != count)
        problem(index + ": the walk met " + std::to_string(walked) + " of " +
                std::to_string(count));
      for (const auto& [id, item] : model)
        if (seen.count(id) == 0) {
          problem(index + ": row " + std::to_string(id) + " missing");
          break;
        }
    }
  } catch (const std::exception& error) {
    problem(std::string("raised: ") + error.what());
  }
  return problems;
}

// The problems of the allocation map of the file at path, "" when there are none: every page
// of the file has an entry (in use or free), no page beyond the file's end has one, and the
// map pages are recorded as map pages.
inline std::string CheckAllocationMap(const std::string& path) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  if (bytes.size() < 6 * kPage || bytes.size() % kPage != 0)
    return "file length " + std::to_string(bytes.size()) + "\n";
  const uint64_t pages = bytes.size() / kPage;
  constexpr uint64_t kEntries = (kPage - 20) / 2;
  uint32_t map_page = GetLE32(bytes.data() + 1024 + 20);
  const uint32_t map_pages = GetLE32(bytes.data() + 1024 + 24);
  std::string problems;
  for (uint32_t m = 0; m < map_pages; ++m) {
    if (map_page == 0 || map_page % kPage != 0 || map_page / kPage >= pages)
      return problems + "map page " + std::to_string(m) + " at " + std::to_string(map_page) + "\n";
    const uint8_t* entries = bytes.data() + map_page + 20;
    for (uint64_t k = 0; k < kEntries; ++k) {
      const uint64_t page = m * kEntries + k;
      const uint16_t entry = GetLE16(entries + 2 * k);
      if (page < pages && entry == 0)
        problems += "page " + std::to_string(page) + " unknown to the map\n";
      if (page >= pages && entry != 0)
        problems += "page " + std::to_string(page) + " beyond the end is in the map\n";
      if (page == map_page / kPage && entry != 2) problems += "map page not recorded\n";
      if (problems.size() > 600) return problems;
    }
    map_page = GetLE32(bytes.data() + map_page + 4);
  }
  if (pages > uint64_t{map_pages} * kEntries) problems += "the map is too short\n";
  return problems;
}

}  // namespace crash_test
