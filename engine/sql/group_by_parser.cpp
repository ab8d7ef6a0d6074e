// GROUP BY clause parser: sits on the parser base and turns the tokens of its section into
// plain items for the select analyser and the result sets.
#include "engine/sql/group_by_parser.h"

TQvoGroupByParser::TQvoGroupByParser() {
  SetTerminators({stUnknown, stHaving, stUnion, stOrderBy, stEnd});
}

bool TQvoGroupByParser::Parse(uint8_t options, TParserStack* stack) {
  TBaseParser::Parse(options, stack);
  while (!HasError() && !AtEnd()) {
    TGroupByItem item;
    if (CurrentKind() == stTableName) {
      item.Table = CurrentText();
      NextToken();
    }
    if (CurrentKind() == stFieldName) {
      item.Name = CurrentText();
      NextToken();
    }
    if (item.Name.empty()) {
      SetError(CurrentToken(), "invalid column name descriptor");
      break;
    }
    Target().push_back(item);
    if (CurrentKind() == stComma) {
      NextToken();
      if (CurrentKind() == stComma) SetError(CurrentToken(), "missing column name descriptor");
    }
  }
  return !HasError();
}
