// TQvoGroupByParser reads the GROUP BY list of a SELECT into plain items for the select
// analyser and the result sets. Only field names, optionally qualified, can be grouped. The
// parser keeps its first error ("invalid column name descriptor", "missing column name
// descriptor"), never raises.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/item_list_parser.h"

struct TGroupByItem {
  std::string Name;      // the field name
  std::string Table;     // the qualifier, "" when none
  int ColumnIndex = -1;  // result column, -1 until the select analyser matches the item

  bool operator==(const TGroupByItem&) const = default;
};
using TGroupByItems = std::vector<TGroupByItem>;

class TQvoGroupByParser : public TItemListParser<TGroupByItems> {
 public:
  TQvoGroupByParser();

  // Reads the clause into Items() (through ParseItems, into the caller's list); true when no
  // error was recorded.
  bool Parse(uint8_t options, TParserStack* stack) override;
};
