// Small helpers shared by the clause parsers: the end-of-statement test and reading a
// parenthesised list of names.
#pragma once

#include <functional>

#include "engine/sql/base_parser.h"

// True when the current token ends the statement text (none, stEnd or ";").
inline bool AtStatementEnd(const TBaseParser& parser) {
  return parser.CurrentKind() == stUnknown || parser.CurrentKind() == stEnd;
}

// Reads "(" name { "," name } ")" at the current token; "()" is an empty list. Every token
// stands for a name and is handed to add. Errors: "Missing Left Parenthesis", "Column
// specification is missing" (a "," where a name should be), "Missing Right Parenthesis".
// Returns true when no error is recorded.
bool ParseNameList(TBaseParser& parser, const std::function<void(const TParserToken&)>& add);
