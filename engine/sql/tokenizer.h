// TQvoTokenParser: cuts SQL text (statements and dataset filter texts) into tokens. Each token
// has a kind, its text as classified (quotes removed, combined keywords joined by one blank)
// and the raw source characters passed for it. The tokenizer never reports an error: every
// character sequence yields tokens, and the parsers judge them.
#pragma once

#include <cstddef>
#include <string>

#include "engine/sql/sql_token.h"

class TQvoTokenParser {
 public:
  TQvoTokenParser() = default;

  // Assigns the text (up to a character 0, which ends it) and calls Reset.
  void SetText(const std::string& text);
  // Back to the first character: line 1, column 1, no last kind, no section.
  void Reset();

  // Reads the next token into text and returns its kind. Records the kind as LastKind and,
  // for a section keyword (SELECT .. FOR UPDATE, INSERT, DELETE, UPDATE), as Section. This is
  // what the pre-parser calls; the final token of every text is stEnd with empty text.
  TSQLTokenType ReadToken(std::string& text);
  // Scans one token without touching LastKind and Section (also used for look-ahead).
  TSQLTokenType NextToken(std::string& text);
  // Classifies a collected word by the keyword table. May read further words (GROUP BY,
  // IS NOT NULL ...) and append them to word, separated by one blank.
  TSQLTokenType GetTokenType(std::string& word);
  // Reads the next token (its words unclassified); when its text equals expected (ignoring
  // case) appends one blank and that text to word, keeps the new position and returns true.
  // Otherwise the tokenizer is put back exactly where it was and false is returned.
  bool MatchNextWord(const std::string& expected, std::string& word);
  // The text from the current position to its end, blanks trimmed at both ends.
  std::string RestText() const;

  int Line() const { return line_; }
  int Column() const { return column_; }
  // Column at which the last ReadToken started (before the blanks that precede the token).
  int TokenStartColumn() const { return token_start_column_; }
  // Every character passed since the last ReadToken started, leading blanks included and
  // line breaks left out.
  const std::string& RawText() const { return raw_text_; }
  TSQLTokenType LastKind() const { return last_kind_; }
  TSQLTokenType Section() const { return section_; }

 private:
  static constexpr size_t kNoWord = static_cast<size_t>(-1);

  // Everything MatchNextWord must put back when the look-ahead does not match.
  struct State {
    size_t position;
    int line;
    int column;
    TSQLTokenType last_kind;
    TSQLTokenType section;
    bool dotted;
    size_t word_start;
    size_t raw_length;
  };
  State Save() const;
  void Restore(const State& state);

  // Character at the current position; 0 at the end of the text.
  char Current() const { return CharAt(position_); }
  char CharAt(size_t index) const { return index < text_.size() ? text_[index] : '\0'; }
  // Passes one character, counting lines and columns (see the .cpp).
  void Advance();
  // Ends the word started at word_start_ before the current position and classifies it.
  TSQLTokenType EndWord(std::string& text);
  TSQLTokenType ScanQuoted(std::string& text, bool& done);
  // Position of the first close character at or after from, npos when there is none.
  size_t FindClosing(char close, size_t from);

  std::string text_;                     // the SQL text
  size_t position_ = 0;                  // index of the current character
  int line_ = 1;                         // line of the current position, from 1
  int column_ = 1;                       // column of the current position, from 1
  int token_start_column_ = 1;           // column where the token being read began
  TSQLTokenType last_kind_ = stUnknown;  // kind of the last token ReadToken returned
  TSQLTokenType section_ = stUnknown;    // last section keyword ReadToken returned
  bool dotted_ = false;                  // a "." stood directly before the current token
  size_t word_start_ = kNoWord;          // start of the word being collected, or kNoWord
  std::string raw_text_;                 // characters passed for the current token
  // Per closing character (" # ' ` ]): a position from which the text holds none of it, so
  // that many unclosed quotes cost linear time.
  size_t no_closing_from_[5] = {std::string::npos, std::string::npos, std::string::npos,
                                std::string::npos, std::string::npos};
  bool looking_ahead_ = false;  // MatchNextWord is reading: words stay unclassified
};
