// ORDER BY clause parser: sits on the parser base and turns the tokens of its section into
// plain items for the select analyser and the result sets.
#include "engine/sql/order_by_parser.h"

#include "platform/core/string_list.h"

namespace {

bool EndsOrderByColumn(TSQLTokenType kind) {
  return kind == stUnknown || kind == stAscending || kind == stDescending || kind == stEnd ||
         kind == stComma;
}

}  // namespace

TQvoOrderByParser::TQvoOrderByParser() {
  SetTerminators({stUnknown, stGroupBy, stHaving, stOrderBy, stEnd});
}

bool TQvoOrderByParser::Parse(uint8_t options, TParserStack* stack) {
  TBaseParser::Parse(options, stack);
  if (AtEnd()) return !HasError();
  while (CurrentKind() != stUnknown && CurrentKind() != stEnd && !HasError()) {
    TOrderByItem item;
    if (CurrentKind() == stNumber) {
      // A column number must be a whole number; "1.5" is reported, not raised.
      if (!TextToInteger(CurrentText(), &item.ColumnNumber)) {
        SetError(CurrentToken(), "'" + CurrentText() + "' is not a valid integer value");
        break;
      }
      NextToken();
    } else {
      // A lone token gives its text (quotes removed); a longer column text keeps the source
      // as written (d.EventDate).
      std::string name = EndsOrderByColumn(PeekKind(0)) ? CurrentText() : CurrentToken()->RawText;
      NextToken();
      while (!EndsOrderByColumn(CurrentKind())) {
        name += CurrentToken()->RawText;
        NextToken();
      }
      item.Name = Trim(name);
    }
    item.Descending = CurrentKind() == stDescending;
    if (CurrentKind() == stAscending || CurrentKind() == stDescending) NextToken();
    Target().push_back(item);
    if (CurrentKind() == stComma) NextToken();
  }
  return !HasError();
}
