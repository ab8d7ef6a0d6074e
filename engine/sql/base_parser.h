// TBaseParser: the common ground of every clause parser. A parser reads tokens from a
// TParserStack, keeps the first error it meets (never raises on bad text), collects the raw
// text of what it consumed and can hand its current token to another parser, so that several
// parsers work on one stack in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/sql/parser_token.h"
#include "engine/sql/sql_token.h"

class TQvoExprNode;
class Variant;

class TBaseParser {
 public:
  // Callback for nested queries, installed by the parser engine. kind 1: parse a nested
  // SELECT; kind 2: resolve a field of an enclosing query. result receives the outcome.
  using TNestedSelectHandler = std::function<void(int kind, TBaseParser& parser, Variant& result,
                                                  TQvoExprNode* node, TParserStack* stack)>;

  TBaseParser() = default;
  virtual ~TBaseParser() = default;
  TBaseParser(const TBaseParser&) = delete;
  TBaseParser& operator=(const TBaseParser&) = delete;

  // Forgets stack, options, current token, error and consumed text. Descendants also clear
  // their results.
  virtual void Reset();
  // Stores stack and options and, when there is no current token yet, takes the first one.
  // The base returns false; descendants parse their clause and return true when no error
  // was recorded. stack is not owned and may be nullptr.
  virtual bool Parse(uint8_t options, TParserStack* stack);

  // The stack's next token becomes the current one (nullptr when the stack is empty); its
  // raw text is appended to the consumed text.
  void NextToken();
  // Makes other's current token this parser's current token and appends one blank and its
  // text to the consumed text: a sub-parser takes its caller's token before parsing, and the
  // caller takes it back afterwards.
  void TakeToken(const TBaseParser& other);
  // Removes the current token's raw text from the end of the consumed text.
  void DropCurrentRawText();

  TParserToken* CurrentToken() const { return current_; }
  // Kind of the current token, stUnknown when there is none.
  TSQLTokenType CurrentKind() const { return current_ ? current_->Kind : stUnknown; }
  // Kind of the token n places after the current one (0 = the very next), stUnknown when the
  // stack holds fewer tokens.
  TSQLTokenType PeekKind(int n) const;
  std::string CurrentText() const { return current_ ? current_->Text : std::string(); }
  // The current token's text equals word, ignoring case.
  bool CurrentTextIs(const std::string& word) const;
  // True when no token is left after the current one, the current kind is a terminator, 0 or
  // stEnd, or ")" while ParenTerminates is set.
  bool AtEnd() const;

  // Records an error at token (may be nullptr). Only the first error counts: later calls are
  // ignored until ClearError.
  void SetError(const TParserToken* token, const std::string& text);
  void ClearError();
  bool HasError() const { return has_error_; }
  // The error text followed, when there is an error token, by
  // " Line %d, Character %d. Token '%s'"; "" without an error.
  std::string GetErrorText() const;
  // The same with " Character %d. Token '%s'", for one-line filter texts.
  std::string GetShortErrorText() const;
  // The first error's message without the position text; "" without an error.
  const std::string& ErrorMessage() const { return error_text_; }
  // The token the first error names (a copy kept by this parser), nullptr when none.
  const TParserToken* ErrorToken() const { return error_token_ ? &*error_token_ : nullptr; }
  // Makes from's first error this parser's error, message and token alike, so both error
  // texts read as from's do. Nothing when from has no error; the first error still wins.
  void AdoptError(const TBaseParser& from);

  // Reads a whole text as a 32-bit integer ("12", "-5"); false for anything else ("1.5",
  // "12a", "", out of range). Used for numbers that must be whole (column numbers, sizes).
  static bool TextToInteger(const std::string& text, int* value);

  TParserStack* Stack() const { return stack_; }
  uint8_t Options() const { return options_; }
  const std::string& ConsumedText() const { return consumed_text_; }
  const TSQLTokenTypes& Terminators() const { return terminators_; }
  void SetTerminators(const TSQLTokenTypes& kinds) { terminators_ = kinds; }
  bool ParenTerminates() const { return paren_terminates_; }
  void SetParenTerminates(bool value) { paren_terminates_ = value; }
  const TNestedSelectHandler& NestedSelectHandler() const { return on_nested_select_; }
  void SetNestedSelectHandler(TNestedSelectHandler handler) {
    on_nested_select_ = std::move(handler);
  }

  // Deepest nesting a statement may have, counted over all its parsers: every open level of
  // a condition or value, of a parenthesised table reference and of a sub-select. Far beyond
  // any real statement, it keeps a hostile or broken text from exhausting the stack.
  static constexpr int kMaxNesting = 200;
  // Counts this parser's levels in counter (not owned; must outlive the parser's parsing)
  // instead of its own: every parser of one statement shares one counter, so the bound holds
  // for the whole statement and not for each parser alone.
  void SetNestingCounter(int* counter) { nesting_ = counter; }
  // Counts this parser's levels where other counts its own.
  void ShareNesting(const TBaseParser& other) { nesting_ = other.nesting_; }
  int* NestingCounter() const { return nesting_; }

  // One level of nesting, open for the object's life. Past kMaxNesting, ok is false and the
  // parser records "Expression is nested too deeply" at its current token.
  class TNestingLevel {
   public:
    explicit TNestingLevel(TBaseParser& parser);
    ~TNestingLevel() { --*parser_.nesting_; }
    TNestingLevel(const TNestingLevel&) = delete;
    TNestingLevel& operator=(const TNestingLevel&) = delete;
    bool ok;

   private:
    TBaseParser& parser_;
  };

 private:
  TParserStack* stack_ = nullptr;            // the stack being read, not owned
  uint8_t options_ = 0;                      // option bits given to Parse
  TParserToken* current_ = nullptr;          // current token, not owned
  bool has_error_ = false;                   // an error was recorded
  std::string error_text_;                   // text of the first error
  std::optional<TParserToken> error_token_;  // copy of the token the first error names
  std::string consumed_text_;                // raw texts of the tokens taken so far
  TSQLTokenTypes terminators_{stEnd};        // kinds that end the clause
  bool paren_terminates_ = false;            // ")" ends the clause (clauses of a nested SELECT)
  TNestedSelectHandler on_nested_select_;
  int own_nesting_ = 0;         // open levels, when no shared counter is set
  int* nesting_ = &own_nesting_;  // the counter levels are counted in; not owned
};
