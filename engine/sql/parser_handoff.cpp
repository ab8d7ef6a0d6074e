// Helpers shared by the clause parsers on the parser base: the parenthesised name lists of
// INSERT columns and index columns.
#include "engine/sql/parser_handoff.h"

bool ParseNameList(TBaseParser& parser, const std::function<void(const TParserToken&)>& add) {
  if (parser.CurrentKind() != stLParen) {
    parser.SetError(parser.CurrentToken(), "Missing Left Parenthesis");
    return false;
  }
  parser.NextToken();
  while (!parser.HasError() && !AtStatementEnd(parser) && parser.CurrentKind() != stRParen) {
    if (parser.CurrentKind() == stComma) {
      parser.SetError(parser.CurrentToken(), kColumnSpecMissing);
      return false;
    }
    add(*parser.CurrentToken());
    parser.NextToken();
    if (parser.CurrentKind() == stComma) parser.NextToken();
  }
  if (parser.HasError()) return false;
  if (parser.CurrentKind() != stRParen) {
    parser.SetError(parser.CurrentToken(), "Missing Right Parenthesis");
    return false;
  }
  parser.NextToken();
  return true;
}
