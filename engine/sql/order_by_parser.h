// TQvoOrderByParser reads the ORDER BY list of a SELECT into plain items for the select
// analyser and the result sets. The list holds no expressions: each item names a column by
// its text as written or by its number. The parser keeps its first error, never raises.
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
  // A parser reads one clause: Reset it before reading another.
  bool ParseItems(TOrderByItems& items, TParserStack* stack);

  // Parses into the parser's own list, Items().
  bool Parse(uint8_t options, TParserStack* stack) override;
  void Reset() override;
  const TOrderByItems& Items() const { return own_items_; }

 private:
  TOrderByItems own_items_;             // filled when Parse is called directly
  TOrderByItems* items_ = &own_items_;  // the list being filled; not owned
};
