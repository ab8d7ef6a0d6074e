// TQvoOrderByParser reads the ORDER BY list of a SELECT into plain items for the select
// analyser and the result sets. The list holds no expressions: each item names a column by
// its text as written or by its number. The parser keeps its first error, never raises.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/item_list_parser.h"

struct TOrderByItem {
  bool Descending = false;  // DESC was given
  int ColumnNumber = 0;     // 1-based column number, 0 when the item names a column
  std::string Name;         // the item's text as written (qualifier kept, quotes removed)

  bool operator==(const TOrderByItem&) const = default;
};
using TOrderByItems = std::vector<TOrderByItem>;

class TQvoOrderByParser : public TItemListParser<TOrderByItems> {
 public:
  TQvoOrderByParser();

  // Reads the clause into Items() (through ParseItems, into the caller's list); true when no
  // error was recorded.
  // With ParenTerminates set, a ")" that closes no "(" of a column text ends the list and
  // is left as the current token.
  bool Parse(uint8_t options, TParserStack* stack) override;
};
