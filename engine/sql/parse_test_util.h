// Helpers for the parser tests: a statement or filter text run through the pre-parser.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/pre_parser.h"

// A text and the error text it gives ("" for none).
struct SqlErrorCase {
  const char* sql;
  const char* error;
};

inline std::unique_ptr<TQvoPreParser> ParseStatement(const std::string& text) {
  auto pre = std::make_unique<TQvoPreParser>();
  pre->SetSingleStack(true);
  pre->SetSQL(text);
  pre->Parse();
  return pre;
}

inline std::unique_ptr<TQvoPreParser> ParseFilter(const std::string& text) {
  auto pre = std::make_unique<TQvoPreParser>();
  pre->SetNested(true);
  pre->SetSQL(text);
  pre->Parse();
  return pre;
}
