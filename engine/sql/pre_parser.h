// TQvoPreParser: tokenizes a whole SQL or filter text once, before any clause is parsed, and
// hands the clause parsers the token stack. It also tells the statement kind, lists the
// parameter names and tells whether the text holds a statement at all. It reports no syntax
// errors; the clause parsers judge the tokens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/parser_token.h"

class TStringList;

// Statement kinds as StatementKind gives them.
enum TSQLStatementKind : uint8_t {
  skUnknown = 0,  // no known statement: the caller reports it
  skFilter = 1,   // a dataset filter text
  skSelect = 2,
  skInsert = 3,
  skDelete = 4,
  skUpdate = 5,
  skSchema = 6,  // CREATE, ALTER, DROP
};

class TQvoPreParser {
 public:
  TQvoPreParser() = default;
  TQvoPreParser(const TQvoPreParser&) = delete;
  TQvoPreParser& operator=(const TQvoPreParser&) = delete;

  // Frees all stacks and tokens and stores the text.
  void SetSQL(const std::string& text);
  const std::string& SQL() const { return sql_; }

  // Tokenizes the text. With SingleStack set (statements): one stack of section 0 holding
  // every token but comments, each marked as read in section SELECT, up to and including the
  // final empty stEnd token. Otherwise (filters): one stack of section WHERE holding every
  // token, comments included, and the kind is skFilter. Afterwards aggregate, data type and
  // string function tokens carry their mapper codes. Tokens from an earlier Parse are freed:
  // parsers must not keep reading the old stacks.
  void Parse();

  // The stack for a section keyword (kind 6..14, 96, 99 or 100; any other kind throws
  // EAssertionFailed "Invalid section request in GetSection"). With one stack: that stack,
  // after popping up to and including the first token of the requested kind, unless the
  // stack's next token or the given token (the caller's current token, may be nullptr) is
  // already of that kind. Otherwise the last stack of that section kind, nullptr when none.
  TParserStack* GetSection(TSQLTokenType kind, const TParserToken* token);

  // Adds to list, in text order, the name after every ":" that is not the last token of its
  // stack; a name already in the list (ignoring case) is not added again.
  void GetParamNames(TStringList& list) const;
  // True when the text holds nothing but blanks, comments and the end of the text (";" is
  // not empty).
  bool IsEmpty() const;
  // Tokens left in the one stack; 0 without SingleStack or with more than one stack.
  int SingleStackCount() const;

  // Frees its stacks and makes one stack per stack of other, with the same section kind and
  // clones of its tokens (owned here).
  void CopyFrom(const TQvoPreParser& other);
  // As CopyFrom, but the stacks read other's tokens themselves instead of clones: other (or
  // the owner of its tokens) must keep them while this pre-parser's stacks are read. A nested
  // SELECT reads ahead this way at the cost of the token pointers only.
  void ShareFrom(const TQvoPreParser& other);
  // Drops tokens from the front of each stack until it holds as many as other's stack of the
  // same position. REQUIRES: both hold the same number of stacks (else EAssertionFailed
  // "Stack list counts do not match"). With CopyFrom, lets a nested SELECT read ahead on a
  // copy and then skip what it consumed.
  void TruncateTo(const TQvoPreParser& other);

  int StackCount() const { return static_cast<int>(stacks_.size()); }
  TParserStack* Stack(int index) const { return stacks_[static_cast<size_t>(index)].get(); }

  bool Nested() const { return nested_; }
  void SetNested(bool value) { nested_ = value; }
  bool SingleStack() const { return single_stack_; }
  void SetSingleStack(bool value) { single_stack_ = value; }
  TSQLStatementKind StatementKind() const { return statement_kind_; }
  void SetStatementKind(TSQLStatementKind kind) { statement_kind_ = kind; }

 private:
  void FreeStacks();
  TParserToken* NewToken();

  std::vector<std::unique_ptr<TParserStack>> stacks_;  // owned
  std::string sql_;                                    // the text
  bool nested_ = false;                                // filter text of a dataset
  bool single_stack_ = false;                          // statement text: one stack without comments
  TParserTokenList tokens_;                            // owner of every token the stacks hold
  TSQLStatementKind statement_kind_ = skUnknown;
  std::string rest_text_;  // trimmed text left after tokenizing
};
