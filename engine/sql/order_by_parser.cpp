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
  // In a nested SELECT a ")" that closes no "(" of a column text ends the clause and stays
  // the current token for the caller.
  const bool paren_ends = ParenTerminates();
  while (CurrentKind() != stUnknown && CurrentKind() != stEnd && !HasError() &&
         !(paren_ends && CurrentKind() == stRParen)) {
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
      int depth = 0;  // "(" of this column text not closed yet
      const auto ends_column = [&](TSQLTokenType kind) {
        return EndsOrderByColumn(kind) || (paren_ends && kind == stRParen && depth == 0);
      };
      const auto count = [&](TSQLTokenType kind) {
        if (kind == stLParen) ++depth;
        if (kind == stRParen && depth > 0) --depth;
      };
      count(CurrentKind());
      std::string name = ends_column(PeekKind(0)) ? CurrentText() : CurrentToken()->RawText;
      NextToken();
      while (!ends_column(CurrentKind())) {
        count(CurrentKind());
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
