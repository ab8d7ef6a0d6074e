// Small helpers shared by the clause parsers: handing work to a sub-parser (expression, data
// type) and taking its outcome back, and reading a parenthesised list of names.
#pragma once

#include <functional>

#include "engine/sql/base_parser.h"

// Makes from's first error this parser's error, unchanged as the caller reads it: the text
// already carries the position of the token it names. Nothing when from has no error.
inline void AdoptError(TBaseParser& to, const TBaseParser& from) {
  if (from.HasError()) to.SetError(nullptr, from.GetErrorText());
}

// True when the current token ends the statement text (none, stEnd or ";").
inline bool AtStatementEnd(const TBaseParser& parser) {
  return parser.CurrentKind() == stUnknown || parser.CurrentKind() == stEnd;
}

// Reads "(" name { "," name } ")" at the current token; "()" is an empty list. Every token
// stands for a name and is handed to add. Errors: "Missing Left Parenthesis", "Column
// specification is missing" (a "," where a name should be), "Missing Right Parenthesis".
// Returns true when no error is recorded.
bool ParseNameList(TBaseParser& parser, const std::function<void(const TParserToken&)>& add);
