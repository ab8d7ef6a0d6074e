// The first stage of the SQL road: the tokenizer. It walks the text once, character by
// character, and hands out one token per call: punctuation, runs of comparison characters,
// quoted names and literals, signed and unsigned numbers, parameters, comments and words,
// which the keyword table below classifies. Multi-word keywords (GROUP BY, IS NOT NULL,
// NOT LIKE ...) are found by reading the next token ahead and putting it back on a mismatch.
// Nothing here reports errors; the parsers above judge the tokens.
#include "engine/sql/tokenizer.h"

#include <unordered_map>

#include "engine/sql/name_mappers.h"
#include "platform/core/string_list.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsQuote(char c) { return c == '"' || c == '#' || c == '\'' || c == '`' || c == '['; }
bool IsComparison(char c) { return c == '<' || c == '=' || c == '>'; }

// Keywords that stand for themselves, whatever the words around them. The words whose meaning
// depends on context (DISTINCT, IS, GROUP, ORDER, FOR, NOT, PRIMARY) are handled in
// GetTokenType before this table is consulted.
const std::unordered_map<std::string, TSQLTokenType>& PlainKeywords() {
  static const std::unordered_map<std::string, TSQLTokenType> kTable = {
      {"ALL", ustAll},
      {"ASC", stAscending},
      {"ASCENDING", stAscending},
      {"DESC", stDescending},
      {"DESCENDING", stDescending},
      {"SELECT", stSelect},
      {"AND", stAnd},
      {"OR", stOr},
      {"LIKE", stLike},
      {"FROM", stFrom},
      {"WHERE", stWhere},
      {"HAVING", stHaving},
      {"UNION", stUnion},
      {"PLAN", stPlan},
      {"NULL", ustNull},
      {"BETWEEN", ustBetween},
      {"CASE", ustCase},
      {"AS", ustAS},
      {"WHEN", ustWhen},
      {"THEN", ustThen},
      {"NULLIF", ustNullif},
      {"COALESCE", ustCoalesce},
      {"JOIN", ustJoin},
      {"INNER", ustInner},
      {"OUTER", ustOuter},
      {"LEFT", ustLeft},
      {"RIGHT", ustRight},
      {"CROSS", ustCross},
      {"NATURAL", ustNatural},
      {"FULL", ustFull},
      {"CAST", ustCast},
      {"IN", ustIn},
      {"||", ustConcatenate},
      {"ON", ustOn},
      {"USING", ustUsing},
      {"ESCAPE", ustEscape},
      {"TRUE", ustTrue},
      {"FALSE", ustFalse},
      {"CHARACTER", ustChar},
      {"CHAR", ustChar},
      {"VARCHAR", ustVarChar},
      {"INTEGER", ustInt},
      {"INT", ustInt},
      {"AUTOINC", ustAutoInc},
      {"SMALLINT", ustSmallInt},
      {"DATE", ustDate},
      {"TIME", ustTime},
      {"TIMESTAMP", ustTimeStamp},
      {"DATETIME", ustTimeStamp},
      {"DECIMAL", ustDecimal},
      {"NUMERIC", ustNumeric},
      {"FLOAT", ustNumeric},
      {"BOOLEAN", ustBoolean},
      {"MONEY", ustMoney},
      {"BLOB", ustBlob},
      {"EXTRACT", ustExtract},
      {"YEAR", ustYear},
      {"MONTH", ustMonth},
      {"DAY", ustDay},
      {"HOUR", ustHour},
      {"MINUTE", ustMinute},
      {"SECOND", ustSecond},
      {"CURRENT_TIME", ustCurrentTime},
      {"CURRENT_DATE", ustCurrentDate},
      {"CURRENT_TIMESTAMP", ustCurrentTimestamp},
      {"EXISTS", ustExists},
      {"ANY", ustAny},
      {"SOME", ustSome},
      {"INTO", ustInto},
      {"INSERT", ustInsert},
      {"VALUES", ustValues},
      {"DELETE", ustDelete},
      {"UPDATE", ustUpdate},
      {"SET", ustSet},
      {"CREATE", ustCreate},
      {"TABLE", ustTable},
      {"ADD", ustAddWord},
      {"DROP", ustDrop},
      {"ALTER", ustAlter},
      {"COLUMN", ustColumn},
      {"UNIQUE", ustUnique},
      {"INDEX", ustIndex},
      {"TYPE", ustType},
      {"TO", ustTo},
      {"TEMPORARY", ustTemporary},
  };
  return kTable;
}

}  // namespace

// A character 0 ends the text, as the end of the string does.
void TQvoTokenParser::SetText(const std::string& text) {
  text_ = text.substr(0, text.find('\0'));
  Reset();
}

void TQvoTokenParser::Reset() {
  position_ = 0;
  line_ = 1;
  column_ = 1;
  token_start_column_ = 1;
  last_kind_ = stUnknown;
  section_ = stUnknown;
  dotted_ = false;
  word_start_ = kNoWord;
  raw_text_.clear();
  for (size_t& from : no_closing_from_) from = std::string::npos;
}

TSQLTokenType TQvoTokenParser::ReadToken(std::string& text) {
  token_start_column_ = column_;
  raw_text_.clear();
  TSQLTokenType kind = NextToken(text);
  last_kind_ = kind;
  if (IsSectionKind(kind)) section_ = kind;
  return kind;
}

TQvoTokenParser::State TQvoTokenParser::Save() const {
  return State{position_, line_,   column_,     last_kind_,
               section_,  dotted_, word_start_, raw_text_.size()};
}

void TQvoTokenParser::Restore(const State& state) {
  position_ = state.position;
  line_ = state.line;
  column_ = state.column;
  last_kind_ = state.last_kind;
  section_ = state.section;
  dotted_ = state.dotted;
  word_start_ = state.word_start;
  // The look-ahead's characters were not passed after all.
  raw_text_.resize(state.raw_length);
}

// A carriage return or line feed starts a new line and swallows one directly following
// carriage return or line feed, so any pair of line-break characters counts as one line.
// Line breaks are not part of the raw text. Columns count characters: the continuation bytes
// of a UTF-8 sequence do not move the column.
void TQvoTokenParser::Advance() {
  char c = Current();
  if (c == '\0') return;
  ++position_;
  if (c == '\r' || c == '\n') {
    ++line_;
    column_ = 1;
    char next = Current();
    if (next == '\r' || next == '\n') ++position_;
    return;
  }
  raw_text_ += c;
  if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column_;
}

// During a look-ahead only the word's text matters: it is not classified, so that a run of
// words that look ahead themselves (NOT NOT NOT ...) costs linear time and no deep recursion.
TSQLTokenType TQvoTokenParser::EndWord(std::string& text) {
  text = text_.substr(word_start_, position_ - word_start_);
  word_start_ = kNoWord;
  if (looking_ahead_) return stFieldName;
  return GetTokenType(text);
}

size_t TQvoTokenParser::FindClosing(char close, size_t from) {
  const int slot = close == '"' ? 0 : close == '#' ? 1 : close == '\'' ? 2 : close == '`' ? 3 : 4;
  if (from >= no_closing_from_[slot]) return std::string::npos;
  const size_t found = text_.find(close, from);
  if (found == std::string::npos) no_closing_from_[slot] = from;
  return found;
}

// A quoted name or literal starting at the current character. Sets done when a token was
// produced. A quote that is never closed is an ordinary word character: scanning goes on right
// after it, and the positions count its characters once.
TSQLTokenType TQvoTokenParser::ScanQuoted(std::string& text, bool& done) {
  const char open = Current();
  const char close = open == '[' ? ']' : open;
  const size_t quote_position = position_;
  done = false;
  if (FindClosing(close, quote_position + 1) == std::string::npos) {
    if (word_start_ == kNoWord) word_start_ = quote_position;
    Advance();
    return stUnknown;
  }
  Advance();
  while (Current() != close) Advance();
  const size_t inner_start = quote_position + 1;
  std::string inner = text_.substr(inner_start, position_ - inner_start);
  Advance();  // the closing character
  // Characters of a word started before the quote stay in front of the quoted part.
  text = word_start_ == kNoWord ? inner
                                : text_.substr(word_start_, quote_position - word_start_) + inner;
  word_start_ = kNoWord;
  done = true;
  if (dotted_ || open == '[') return stFieldName;
  if (Current() == '.') return stTableName;
  if (open == '\'') return ustStringLiteral;
  return stValue;
}

TSQLTokenType TQvoTokenParser::NextToken(std::string& text) {
  word_start_ = kNoWord;
  dotted_ = false;
  for (;;) {
    const char c = Current();
    const bool in_word = word_start_ != kNoWord;
    if (c == '\0') {
      if (in_word) return EndWord(text);
      text.clear();
      return stEnd;
    }
    if (IsBlank(c)) {
      if (in_word) return EndWord(text);
      Advance();
      continue;
    }
    if (IsQuote(c)) {
      bool done = false;
      TSQLTokenType kind = ScanQuoted(text, done);
      if (done) return kind;
      continue;
    }
    switch (c) {
      case '(':
      case ')':
      case ',':
      case ';':
        if (in_word) return EndWord(text);
        Advance();
        text.assign(1, c);
        return c == '(' ? stLParen : c == ')' ? stRParen : c == ',' ? stComma : stEnd;
      case '*':
        if (in_word) return EndWord(text);
        Advance();
        text = "*";
        return ustMult;
      case '+':
      case '-': {
        if (in_word) return EndWord(text);
        const size_t start = position_;
        Advance();
        if (IsDigit(Current()) || Current() == '.') {
          while (IsDigit(Current()) || Current() == '.') Advance();
          text = text_.substr(start, position_ - start);
          return stNumber;
        }
        text.assign(1, c);
        return c == '+' ? ustAdd : ustSub;
      }
      case '.':
        if (in_word) {
          text = text_.substr(word_start_, position_ - word_start_);
          word_start_ = kNoWord;
          return stTableName;
        }
        dotted_ = true;
        Advance();
        continue;
      case '/': {
        if (in_word) return EndWord(text);
        const size_t start = position_;
        Advance();
        if (Current() == '*') {
          Advance();
          while (Current() != '\0' && !(Current() == '*' && CharAt(position_ + 1) == '/'))
            Advance();
          Advance();  // "*" of the closing pair (nothing at the end of the text)
          Advance();  // "/"
          text = text_.substr(start, position_ - start);
          return stComment;
        }
        if (Current() == '/') {
          while (Current() != '\0' && Current() != '\r' && Current() != '\n') Advance();
          text = text_.substr(start, position_ - start);
          return stComment;
        }
        word_start_ = start;
        return EndWord(text);
      }
      case ':':
        if (in_word) {
          Advance();
          continue;
        }
        Advance();
        text = ":";
        return ustParameter;
      default:
        break;
    }
    if (IsDigit(c)) {
      if (in_word) {
        Advance();
        continue;
      }
      const size_t start = position_;
      while (IsDigit(Current()) || Current() == '.') Advance();
      text = text_.substr(start, position_ - start);
      return stNumber;
    }
    if (IsComparison(c)) {
      if (in_word) return EndWord(text);
      const size_t start = position_;
      while (IsComparison(Current())) Advance();
      text = text_.substr(start, position_ - start);
      return ustCompOperator;
    }
    // Letters, underscore, "|", "$", "%", "!", "@", "?", "&", bytes above 127 and control
    // characters other than the blanks are word characters.
    if (!in_word) word_start_ = position_;
    Advance();
  }
}

bool TQvoTokenParser::MatchNextWord(const std::string& expected, std::string& word) {
  const State saved = Save();
  std::string next;
  looking_ahead_ = true;
  NextToken(next);
  looking_ahead_ = false;
  if (SameText(next, expected)) {
    word += " ";
    word += next;
    return true;
  }
  Restore(saved);
  return false;
}

TSQLTokenType TQvoTokenParser::GetTokenType(std::string& word) {
  if (word.empty()) return stEnd;
  if (word == "*") return ustMult;
  if (word == "/") return ustDiv;
  if (word == ";") return stEnd;
  // After a "." every word is a field name, keywords included (t.select).
  if (dotted_) return stFieldName;

  const std::string upper = UpperCase(word);
  if (upper == "DISTINCT" && section_ == stSelect) return stDistinct;
  if (upper == "IS") {
    const State after_is = Save();
    if (MatchNextWord("NULL", word)) return stIsNull;
    if (MatchNextWord("NOT", word) && MatchNextWord("NULL", word)) return stIsNotNull;
    Restore(after_is);
    word.resize(2);
    return stValue;
  }
  if (upper == "GROUP" && MatchNextWord("BY", word)) return stGroupBy;
  if (upper == "ORDER" && MatchNextWord("BY", word)) return stOrderBy;
  if (upper == "FOR") return MatchNextWord("UPDATE", word) ? stForUpdate : ustFor;
  if (upper == "NOT") {
    if (MatchNextWord("LIKE", word)) return ustNotLike;
    if (MatchNextWord("BETWEEN", word)) return ustNotBetween;
    if (MatchNextWord("IN", word)) return ustNotIn;
    return ustNot;
  }
  if (upper == "PRIMARY" && MatchNextWord("KEY", word)) return ustPrimaryKey;

  const auto& keywords = PlainKeywords();
  auto found = keywords.find(upper);
  if (found != keywords.end()) return found->second;

  if (TAggFuncMapper().WordCount(word, "") > 0) return ustAggFunc;
  if (TDataTypeMapper().WordCount(word, "") > 0) return ustDataType;
  if (TStrFuncMapper().WordCount(word, "") > 0) return ustStrFunc;
  return stFieldName;
}

std::string TQvoTokenParser::RestText() const {
  return position_ < text_.size() ? Trim(text_.substr(position_)) : std::string();
}
