// The token stream between the pre-parser and the clause parsers: TParserToken is one token
// as the tokenizer delivered it, TParserStack a queue of tokens that parsers read from the
// front. Several parsers may read one stack in turn.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/sql_token.h"

struct TParserToken {
  int Column = 0;                     // column where the token began (blanks before it included)
  int Line = 0;                       // line of the token
  TSQLTokenType Kind = stUnknown;     // kind from the tokenizer
  TSQLTokenType Section = stUnknown;  // section in which the token was read
  std::string Text;     // text as classified: quotes removed, words joined by one blank
  int Code = 0;         // mapper code of aggregate, data type and string function
                        // tokens; parsers reuse it on some tokens
  std::string RawText;  // source characters passed for the token, leading blanks included

  void Assign(const TParserToken& source) { *this = source; }
};

// Owner of the tokens that stacks point to.
using TParserTokenList = std::vector<std::unique_ptr<TParserToken>>;

// Tokens in text order, read from the front. The stack does not own its tokens; they belong
// to the pre-parser (or to whoever made them) and must outlive the stack's use.
class TParserStack {
 public:
  explicit TParserStack(TSQLTokenType section = stUnknown) : section_(section) {}

  TSQLTokenType Section() const { return section_; }
  void SetSection(TSQLTokenType section) { section_ = section; }

  void Clear() { tokens_.clear(); }
  int Count() const { return static_cast<int>(tokens_.size()); }
  // The next token, nullptr when the stack is empty.
  TParserToken* Top() const { return tokens_.empty() ? nullptr : tokens_.front(); }
  // The token n places after the next (0 = the next), nullptr when there are not that many.
  TParserToken* PeekAt(int n) const;
  // Removes and returns the next token, nullptr when the stack is empty.
  TParserToken* Pop();
  // Appends a token at the far end.
  void PushBack(TParserToken* token) { tokens_.push_back(token); }
  // Drops tokens from the reading end until n are left; nothing when n >= Count().
  void TruncateTo(int n);
  // Replaces the contents by clones of other's tokens; the clones are added to owner.
  void CopyFrom(const TParserStack& other, TParserTokenList& owner);
  // Replaces the contents by other's tokens themselves (section kind included): no token is
  // copied, so the owner of other's tokens must keep them while this stack is read.
  void ShareFrom(const TParserStack& other) {
    tokens_ = other.tokens_;
    section_ = other.section_;
  }

 private:
  std::deque<TParserToken*> tokens_;  // not owned
  TSQLTokenType section_;             // section kind of the stack
};
