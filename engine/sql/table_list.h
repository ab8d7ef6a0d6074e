// TTableList: the tables a statement names, each with its alias and, once the query side has
// opened it, its field list. Parsers use it to find which table a field belongs to.
// Table names and aliases compare ignoring case.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/record_layout.h"
#include "platform/db/field_type.h"

struct TTableNameItem {
  TTableNameItem() = default;
  TTableNameItem(const TTableNameItem& other) { Assign(other); }
  TTableNameItem& operator=(const TTableNameItem& other) {
    Assign(other);
    return *this;
  }

  std::string Alias;       // alias as written, "" when none
  std::string TableName;   // table name as written
  TInternalFields Fields;  // the table's field list, filled by the query side (owned)
  bool Memory = false;     // open the table as an in-memory table
  bool Temporary = false;  // TEMPORARY was written
  bool Resolved = false;   // set by the query provider
  int OwnerId = 0;         // set by the query provider

  // The field's size (for strings the longest text it holds), 0 when the field is absent.
  int GetFieldSize(const std::string& field_name) const;
  // The field's type, ftUnknown when the field is absent.
  TFieldType GetFieldType(const std::string& field_name) const;
  // Copies every field, the field list included.
  void Assign(const TTableNameItem& source);
};

class TTableList {
 public:
  TTableList() = default;
  TTableList(const TTableList& other) { Assign(other); }
  TTableList& operator=(const TTableList& other) {
    Assign(other);
    return *this;
  }

  // Appends an empty item and returns it; the list owns it.
  TTableNameItem& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TTableNameItem& Items(int index) const { return *items_[static_cast<size_t>(index)]; }
  void Clear() { items_.clear(); }
  // Replaces the contents by copies of source's items.
  void Assign(const TTableList& source);

  // With an empty name and exactly one item, that item; with an empty name else the last item
  // without an alias; else FindNamed (name), else the last item whose table name equals it;
  // nullptr otherwise. In "FROM a, a q" the name a thus means the copy without the alias,
  // while "FROM master m" still finds m by master.
  TTableNameItem* FindByNameOrAlias(const std::string& name) const;
  // The item name is a name of: the last item whose alias equals it, else the last item
  // without an alias whose table name equals it; nullptr otherwise (also for an empty name).
  // An item with an alias is not found by its table name.
  TTableNameItem* FindNamed(const std::string& name) const;
  // The last item whose table name equals name (the single item for an empty name).
  TTableNameItem* FindByName(const std::string& name) const;
  // With an empty name and one item, that item; else the last item matching both.
  TTableNameItem* FindByNameAndAlias(const std::string& name, const std::string& alias) const;
  // The last item whose field list holds a field of that name.
  TTableNameItem* FindTableOfField(const std::string& field_name) const;
  // Becomes a copy of first followed by copies of the items of second whose name and alias
  // pair is not present yet. first or second may be this list.
  void Merge(const TTableList& first, const TTableList& second);

 private:
  std::vector<std::unique_ptr<TTableNameItem>> items_;  // owned
};

// The table a qualifier names in a statement nested in others. scopes holds the table lists
// of the statement and of those around it, the statement's own first, then outwards. The
// nearest list in which the qualifier is a name of a table (FindNamed) has it: an alias hides
// its table's own name, so in "FROM o WHERE EXISTS (SELECT ... FROM i, o x WHERE i.k = o.k)"
// o.k is the enclosing o's. Only when no list has it so does the qualifier mean the nearest
// table of that name that has an alias (FindByNameOrAlias). *scope receives the position of
// the list the table was found in; nullptr when none has it (and for an empty qualifier).
TTableNameItem* FindInScopes(const std::vector<const TTableList*>& scopes,
                             const std::string& qualifier, size_t* scope);
