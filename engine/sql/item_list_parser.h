// TItemListParser: the common frame of the clause parsers that fill a plain list of items
// (ORDER BY, GROUP BY): ParseItems fills a caller's list, Parse alone fills the parser's own.
#pragma once

#include "engine/sql/base_parser.h"

template <typename TItems>
class TItemListParser : public TBaseParser {
 public:
  // Clears items and fills them from stack (the tokens behind the clause keyword). Without a
  // stack the list stays empty and the result is true; otherwise true when no error was
  // recorded. A parser reads one clause: Reset it before reading another.
  bool ParseItems(TItems& items, TParserStack* stack) {
    items.clear();
    if (stack == nullptr) return true;
    items_ = &items;
    const bool ok = Parse(0x01, stack);
    items_ = &own_items_;
    return ok;
  }

  void Reset() override {
    TBaseParser::Reset();
    items_->clear();
  }
  // The parser's own list, filled when Parse is called directly.
  const TItems& Items() const { return own_items_; }

 protected:
  // The list being filled.
  TItems& Target() { return *items_; }

 private:
  TItems own_items_;
  TItems* items_ = &own_items_;  // the list being filled; not owned
};
