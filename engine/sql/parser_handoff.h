// Small helpers shared by the clause parsers: the end-of-statement test and reading a
// parenthesised list of names.
#pragma once

#include <functional>

#include "engine/sql/base_parser.h"

// True when the current token ends the statement text (none, stEnd or ";").
inline bool AtStatementEnd(const TBaseParser& parser) {
  return parser.CurrentKind() == stUnknown || parser.CurrentKind() == stEnd;
}

// The error of a list entry left out: a "," where a column name, column definition or
// value should be.
inline constexpr const char kColumnSpecMissing[] = "Column specification is missing";

// Reads "(" name { "," name } ")" at the current token; "()" is an empty list. Every token
// stands for a name and is handed to add. Errors: "Missing Left Parenthesis",
// kColumnSpecMissing, "Missing Right Parenthesis".
// Returns true when no error is recorded.
bool ParseNameList(TBaseParser& parser, const std::function<void(const TParserToken&)>& add);
