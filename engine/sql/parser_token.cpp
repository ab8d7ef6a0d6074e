// Token stream: the plain queue the pre-parser fills and the clause parsers drain.
#include "engine/sql/parser_token.h"

TParserToken* TParserStack::PeekAt(int n) const {
  if (n < 0 || n >= Count()) return nullptr;
  return tokens_[static_cast<size_t>(n)];
}

TParserToken* TParserStack::Pop() {
  if (tokens_.empty()) return nullptr;
  TParserToken* token = tokens_.front();
  tokens_.pop_front();
  return token;
}

void TParserStack::TruncateTo(int n) {
  // A negative n must become 0, because Count() > n would otherwise stay true on an empty deque
  // and pop_front would run on nothing.
  if (n < 0) n = 0;
  while (Count() > n) tokens_.pop_front();
}

void TParserStack::CopyFrom(const TParserStack& other, TParserTokenList& owner) {
  tokens_.clear();
  section_ = other.section_;
  for (const TParserToken* token : other.tokens_) {
    // The stack keeps the clone's bare address, so owner must hold the clone as long as this stack
    // is read.
    owner.push_back(std::make_unique<TParserToken>(*token));
    tokens_.push_back(owner.back().get());
  }
}
