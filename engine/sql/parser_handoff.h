// Small helpers shared by the clause parsers that hand work to a sub-parser (expression, data
// type) and take its outcome back.
#pragma once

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
