// The stored index definitions of a table. Which key fields an index has is not kept here but
// in the table definition's KeyFields, each key field naming its index by IndexName; the
// index manager joins the two when a table opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How a B-tree's entries are sized; kept and copied, every tree stores fixed-size entries.
enum TIndexKeyType : uint8_t { ikFixed = 0, ikMinStringLen = 1 };

// The identifiers under which TIndexKeyType values are written in table definition text.
const std::vector<std::string>& IndexKeyTypeIdents();

// One stored index definition.
class TInternalIndexDef {
 public:
  // Copies all eleven fields.
  void Assign(const TInternalIndexDef& source) { *this = source; }

  bool Hidden = false;          // made by the engine ("_LogicalRecNo" of a table without indexes)
  bool Primary = false;         // ixPrimary
  bool Unique = false;          // ixUnique
  std::string IndexName;        // may be empty (the system tables' master index)
  bool Maintained = false;      // True for every index the engine creates
  bool Memory = false;          // belongs to a memory table
  uint32_t IndexPageSize = 0;   // node size in bytes (4096)
  int MaximumKeySize = 0;       // K, the key entry size, at most 500
  int KeyDataOffset = 0;        // bytes of the key's null bitmap
  int IndexSequence = 0;        // position in the list = slot in the table header
  TIndexKeyType IndexKeyType = ikFixed;
};

// The index definitions of a table, in IndexSequence order. Owns its items.
class TInternalIndexDefs {
 public:
  TInternalIndexDefs() = default;
  TInternalIndexDefs(const TInternalIndexDefs&) = delete;
  TInternalIndexDefs& operator=(const TInternalIndexDefs&) = delete;

  TInternalIndexDef* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TInternalIndexDef* GetItem(int index) const;
  // The first definition whose IndexName equals name ignoring case, or null.
  TInternalIndexDef* FindIndex(const std::string& name) const;
  void Clear() { items_.clear(); }
  // Clears and copies every definition of source.
  void Assign(const TInternalIndexDefs& source);

 private:
  std::vector<std::unique_ptr<TInternalIndexDef>> items_;  // owned, in list order
};
