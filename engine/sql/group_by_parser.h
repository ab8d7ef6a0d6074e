// TQvoGroupByParser reads the GROUP BY list of a SELECT into plain items for the select
// analyser and the result sets. Only field names, optionally qualified, can be grouped. The
// parser keeps its first error, never raises.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/base_parser.h"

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
  // descriptor", "missing column name descriptor"). Reset the parser before reading another
  // clause.
  bool ParseItems(TGroupByItems& items, TParserStack* stack);

  // Parses into the parser's own list, Items().
  bool Parse(uint8_t options, TParserStack* stack) override;
  void Reset() override;
  const TGroupByItems& Items() const { return own_items_; }

 private:
  TGroupByItems own_items_;             // filled when Parse is called directly
  TGroupByItems* items_ = &own_items_;  // the list being filled; not owned
};
