// TQvoOrderByParser and TQvoGroupByParser read the ORDER BY and GROUP BY lists of a SELECT.
// Neither list holds expressions: ORDER BY names columns by text or by number, GROUP BY names
// (optionally qualified) fields. Both keep their first error, never raise.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/base_parser.h"

struct TOrderByItem {
  bool Descending = false;  // DESC was given
  int ColumnNumber = 0;     // 1-based column number, 0 when the item names a column
  std::string Name;         // the item's text as written (qualifier kept, quotes removed)

  bool operator==(const TOrderByItem&) const = default;
};
using TOrderByItems = std::vector<TOrderByItem>;

class TQvoOrderByParser : public TBaseParser {
 public:
  TQvoOrderByParser();

  // Clears items and fills them from stack (the tokens behind ORDER BY). Without a stack the
  // list stays empty and the result is true; otherwise true when no error was recorded.
  // items must stay alive until the call returns only.
  bool ParseItems(TOrderByItems& items, TParserStack* stack);

  // Parses into the items of the last ParseItems call (or an own empty list).
  bool Parse(uint8_t options, TParserStack* stack) override;
  void Reset() override;

 private:
  TOrderByItems own_items_;             // used when Parse is called directly
  TOrderByItems* items_ = &own_items_;  // not owned: the list being filled
};

struct TGroupByItem {
  std::string Name;      // the field name
  std::string Table;     // the qualifier, "" when none
  int ColumnIndex = -1;  // result column, -1 until the select analyser matches the item

  bool operator==(const TGroupByItem&) const = default;
};
using TGroupByItems = std::vector<TGroupByItem>;

class TQvoGroupByParser : public TBaseParser {
 public:
  TQvoGroupByParser();

  // Clears items and fills them from stack (the tokens behind GROUP BY). Without a stack the
  // result is true; otherwise true when no error was recorded ("invalid column name
  // descriptor", "missing column name descriptor").
  bool ParseItems(TGroupByItems& items, TParserStack* stack);

  bool Parse(uint8_t options, TParserStack* stack) override;
  void Reset() override;

 private:
  TGroupByItems own_items_;
  TGroupByItems* items_ = &own_items_;  // not owned: the list being filled
};
