// Parser base: the part of every clause parser that walks the token stack, records the first
// error with its position and passes the reading position between parsers. Clause parsers
// (expressions, select list, FROM, ORDER BY, GROUP BY, data types, schema and data statements)
// derive from it; it depends only on the token stream below it.
#include "engine/sql/base_parser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/core/format.h"
#include "platform/core/string_list.h"

TBaseParser::TNestingLevel::TNestingLevel(TBaseParser& parser) : parser_(parser) {
  // The level is counted even when it is refused, because the destructor takes one off in either
  // case. With kMaxNesting at 200, the 200th open level still passes and the 201st records the
  // error.
  ok = ++*parser_.nesting_ <= kMaxNesting;
  if (!ok) parser_.SetError(parser_.CurrentToken(), "Expression is nested too deeply");
}

// Terminators, the ")" flag, the nested-select handler and the nesting counter survive, so a
// parser can be reused without being configured again.
void TBaseParser::Reset() {
  stack_ = nullptr;
  options_ = 0;
  current_ = nullptr;
  ClearError();
  consumed_text_.clear();
}

bool TBaseParser::Parse(uint8_t options, TParserStack* stack) {
  stack_ = stack;
  options_ = options;
  // A token handed over by TakeToken beforehand stays current; popping here as well would skip it.
  if (current_ == nullptr) NextToken();
  return false;
}

void TBaseParser::NextToken() {
  current_ = stack_ ? stack_->Pop() : nullptr;
  if (current_) consumed_text_ += current_->RawText;
}

// Nothing is popped: both parsers point at the same token, which therefore enters the consumed
// text of both.
void TBaseParser::TakeToken(const TBaseParser& other) {
  current_ = other.current_;
  if (current_) {
    consumed_text_ += ' ';
    consumed_text_ += current_->Text;
  }
}

void TBaseParser::DropCurrentRawText() {
  if (current_ == nullptr) return;
  const std::string& raw = current_->RawText;
  // After TakeToken the text ends with Text, which may differ from RawText, so the tail is cut
  // only on an exact match.
  if (raw.size() <= consumed_text_.size() &&
      consumed_text_.compare(consumed_text_.size() - raw.size(), raw.size(), raw) == 0)
    consumed_text_.resize(consumed_text_.size() - raw.size());
}

TSQLTokenType TBaseParser::PeekKind(int n) const {
  const TParserToken* token = stack_ ? stack_->PeekAt(n) : nullptr;
  return token ? token->Kind : stUnknown;
}

bool TBaseParser::CurrentTextIs(const std::string& word) const {
  return current_ != nullptr && SameText(current_->Text, word);
}

bool TBaseParser::AtEnd() const {
  const TSQLTokenType kind = CurrentKind();
  return stack_ == nullptr || stack_->Count() == 0 || terminators_.Contains(kind) ||
         kind == stUnknown || kind == stEnd || (paren_terminates_ && kind == stRParen);
}

void TBaseParser::SetError(const TParserToken* token, const std::string& text) {
  if (HasError()) return;
  has_error_ = true;
  error_text_ = text;
  if (token) error_token_ = *token;
}

void TBaseParser::AdoptError(const TBaseParser& from) {
  if (from.HasError()) SetError(from.ErrorToken(), from.ErrorMessage());
}

void TBaseParser::ClearError() {
  has_error_ = false;
  error_text_.clear();
  error_token_.reset();
}

std::string TBaseParser::GetErrorText() const {
  if (!error_token_) return error_text_;
  return error_text_ + Format(" Line %d, Character %d. Token '%s'", error_token_->Line,
                              error_token_->Column, error_token_->Text.c_str());
}

std::string TBaseParser::GetShortErrorText() const {
  if (!error_token_) return error_text_;
  return error_text_ +
         Format(" Character %d. Token '%s'", error_token_->Column, error_token_->Text.c_str());
}

bool TBaseParser::TextToInteger(const std::string& text, int* value) {
  if (text.empty() || text[0] == ' ') return false;
  // strtol sets errno on overflow but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // For "1.5" end stops at the point and the text is refused. Where long has 64 bits, "3000000000"
  // passes strtol and only the INT_MAX test stops it. On failure *value stays untouched.
  if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
  *value = static_cast<int>(parsed);
  return true;
}
