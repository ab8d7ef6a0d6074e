// The template scanner: the first-pass reader of the raw template bytes.
//
// Recognisers look at the byte read last (the current byte) and at the bytes after it through
// Peek, which passes over bytes below 32 as RTF readers do. Control words are compared ignoring
// case and must not be followed by a letter. A backslash or brace counts as RTF syntax only
// after an even run of backslashes (rtf_syntax.h), so a typed backslash before "par" or "}" is
// never taken for a paragraph mark or a group end.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "organizer/reports/base_rtf_report.h"
#include "organizer/reports/rtf_syntax.h"
#include "organizer/reports/rtf_text.h"

namespace {

constexpr uint8_t kEnd = 26;  // what the scanner reads beyond the template
constexpr int kMaxTagLength = 10000;

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// The bytes that a tag's typed text is made of; everything else in a tag is markup.
bool IsTextByte(uint8_t c) {
  return (c >= 32 && c <= 59) || (c >= 63 && c <= 91) || c == 93 || (c >= 95 && c <= 122) ||
         c == 124 || c == 126 || c == 0x93 || c == 0x94 || c == 0xAB || c == 0xBB;
}

// The position after count characters of RTF from text[i] on, stopping at a brace or at end:
// an escape (\'hh), a control symbol, a control word with its number and delimiting blank, or
// a byte; line feeds are no characters.
size_t SkipRtfCharacters(const std::string& text, size_t i, size_t end, int count) {
  const auto at = [&](size_t k) { return k < text.size() ? static_cast<uint8_t>(text[k]) : 0; };
  for (int k = 0; k < count && i < end; ++k) {
    while (i < end && at(i) == '\n') ++i;
    if (i >= end || at(i) == '{' || at(i) == '}') break;
    if (at(i) != '\\') {
      ++i;
    } else if (at(i + 1) == '\'') {
      i += 4;
    } else if (IsRtfLetter(at(i + 1))) {
      ++i;
      while (IsRtfLetter(at(i))) ++i;
      if (at(i) == '-') ++i;
      while (IsRtfDigit(at(i))) ++i;
      if (at(i) == ' ') ++i;
    } else {
      i += 2;
    }
  }
  return std::min(i, end);
}

int HexValue(uint8_t c) {
  if (IsRtfDigit(c)) return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

struct QuoteSequence {
  const char* text;
  uint8_t kind;
};

// Opening sequences, in the order they are tried.
constexpr QuoteSequence kQuoteOpenings[] = {
    {"\x93", 1},     {"\\'93", 1},       {"\x94", 1},        {"\\'94", 1},
    {"\\lquote", 2}, {"\\ldblquote", 8}, {"\\rdblquote", 8}, {"\\rquote", 2},
    {"\xAB", 3},     {"\\'ab", 3},       {"\xBB", 3},        {"\\'bb", 3},
    {"\"", 4},       {"'", 5},           {"`", 6},           {"~", 7},
};

// Closing sequences by quote kind.
constexpr QuoteSequence kQuoteClosings[] = {
    {"\x94", 1},        {"\\'94", 1}, {"\\rdblquote", 1}, {"\x94", 8}, {"\\'94", 8},
    {"\\rdblquote", 8}, {"'", 2},     {"\\rquote", 2},    {"'", 5},    {"\\rquote", 5},
    {"\\'bb", 3},       {"\xBB", 3},  {"\"", 4},          {"`", 6},    {"~", 7},
};

// The quote words after which one space belongs to the sequence.
bool IsQuoteWord(const char* text) { return text[0] == '\\' && IsRtfLetter(text[1]); }

constexpr const char* kStopWords[] = {"trowd", "row", "cell", "page", "sect", "line", "par"};

}  // namespace

// ---- reading

uint8_t TVqBaseRTFReport::ByteAt(int32_t pos) const {
  if (pos < 1 || pos > template_size_) return kEnd;
  return static_cast<uint8_t>(template_[static_cast<size_t>(pos - 1)]);
}

uint8_t TVqBaseRTFReport::ReadChar() {
  while (template_pos_ <= template_size_) {
    const uint8_t c = ByteAt(template_pos_);
    current_pos_ = template_pos_++;
    if (c >= 32 || c == '\n' || c == '\t') return c;
  }
  current_pos_ = template_size_ + 1;
  return kEnd;
}

uint8_t TVqBaseRTFReport::Peek(int k) const {
  int32_t pos = current_pos_;
  const int step = k > 0 ? 1 : -1;
  for (int left = k > 0 ? k : -k; left > 0;) {
    pos += step;
    if (pos < 1 || pos > template_size_) return kEnd;
    if (ByteAt(pos) >= 32) --left;
  }
  return ByteAt(pos);
}

uint8_t TVqBaseRTFReport::ReadVisible() {
  while (template_pos_ <= template_size_) {
    const uint8_t c = ByteAt(template_pos_);
    current_pos_ = template_pos_++;
    if (c >= 32) return c;
  }
  current_pos_ = template_size_ + 1;
  return kEnd;
}

void TVqBaseRTFReport::SkipChars(int count) {
  for (int i = 0; i < count && !TemplateExhausted(); ++i) ReadVisible();
}

// ---- recognisers

bool TVqBaseRTFReport::EvenRunBefore() const {
  // The run before the position asked last is not counted again: along a long run of
  // backslashes every count would otherwise start over from its end.
  int32_t run = 0;
  for (int32_t pos = current_pos_ - 1; pos >= 1; --pos) {
    if (pos + 1 == run_known_at_) {
      run += run_known_;
      break;
    }
    const uint8_t c = ByteAt(pos);
    if (c < 32) continue;
    if (c != '\\') break;
    ++run;
  }
  run_known_at_ = current_pos_;
  run_known_ = run;
  return run % 2 == 0;
}

bool TVqBaseRTFReport::WordFollows(int from, const char* word) const {
  int i = 0;
  for (; word[i] != '\0'; ++i)
    if (Lower(Peek(from + i)) != static_cast<uint8_t>(word[i])) return false;
  return !IsRtfLetter(Peek(from + i));
}

bool TVqBaseRTFReport::StopWord() const {
  if (Peek(0) != '\\' || !EvenRunBefore()) return false;
  for (const char* word : kStopWords)
    if (WordFollows(1, word)) return true;
  return false;
}

bool TVqBaseRTFReport::GroupWord(const char* word) const {
  return Peek(0) == '{' && Peek(1) == '\\' && WordFollows(2, word) && EvenRunBefore();
}

bool TVqBaseRTFReport::VerbatimGroup() const {
  return GroupWord("field") || GroupWord("pict") || GroupWord("object");
}

bool TVqBaseRTFReport::ControlWord(const char* word) const {
  return Peek(0) == '\\' && WordFollows(1, word) && EvenRunBefore();
}

bool TVqBaseRTFReport::TagDelimiter() const {
  if (Peek(0) != '\\') return false;
  const uint8_t next = Peek(1);
  const bool pair = next == '\\' && Peek(2) != '*';
  const bool escape = next == '\'' && Peek(2) == '5' && Lower(Peek(3)) == 'c';
  return (pair || escape) && EvenRunBefore();
}

int TVqBaseRTFReport::MatchSequence(const char* sequence) const {
  const int length = static_cast<int>(std::strlen(sequence));
  for (int i = 0; i < length; ++i)
    if (Lower(Peek(i)) != static_cast<uint8_t>(sequence[i])) return 0;
  if (sequence[0] == '\\') {
    if (!EvenRunBefore()) return 0;
    if (IsQuoteWord(sequence) && IsRtfLetter(Peek(length))) return 0;
  }
  return length;
}

void TVqBaseRTFReport::TakeSequence(const char* sequence, std::string& RawTag, int& count) {
  const int length = static_cast<int>(std::strlen(sequence));
  quote_text_.assign(1, static_cast<char>(Peek(0)));
  for (int i = 1; i < length; ++i) quote_text_ += static_cast<char>(ReadVisible());
  if (IsQuoteWord(sequence) && Peek(1) == ' ') quote_text_ += static_cast<char>(ReadVisible());
  quote_len_ = static_cast<int32_t>(quote_text_.size());
  RawTag += quote_text_;
  count += quote_len_;
}

// ---- tags

bool TVqBaseRTFReport::ReadNextTag(std::string& RawTag) {
  RawTag.clear();
  while (!TemplateExhausted()) {
    ReadChar();
    if (StopWord()) paragraph_start_ = current_pos_;
    if (GroupWord("fonttbl")) {
      SkipChars(8);
      ReadFontTable();
    } else if (GroupWord("colortbl")) {
      SkipChars(9);
      ReadColorTable();
    } else if (GroupWord("stylesheet")) {
      SkipChars(11);
      ReadStyleSheet();
    } else if (GroupWord("info")) {
      SkipChars(5);
      ReadInfoGroup();
    } else if (VerbatimGroup()) {
      SkipVerbatimGroup();
      WriteVerbatim();
    } else if (ControlWord("trowd")) {
      // The row-start record stands at the backslash, so the row's text follows it.
      const int32_t after = template_pos_;
      template_pos_ = current_pos_;
      WriteRowStart();
      template_pos_ = after;
      in_table_ = 1;
      WriteText();
    } else if (ControlWord("row")) {
      SkipChars(3);
      WriteText();
      WriteRowEnd();
      in_table_ = 0;
    } else if (TagDelimiter()) {
      tag_start_ = current_pos_;
      return ReadTagBody(RawTag);
    } else {
      WriteText();
    }
  }
  return false;
}

bool TVqBaseRTFReport::ReadTagBody(std::string& RawTag) {
  SkipChars(Peek(1) == '\\' ? 1 : 3);  // the rest of the opening delimiter
  const int32_t body_start = template_pos_;
  quote_kind_ = qkNone;
  int count = 0;
  bool closed = false;
  while (count < kMaxTagLength && !StopWord() && !VerbatimGroup() && !TemplateExhausted()) {
    const uint8_t c = ReadChar();
    if (c == kEnd && current_pos_ > template_size_) break;
    if (quote_kind_ == qkNone) {
      const QuoteSequence* opening = nullptr;
      for (const QuoteSequence& sequence : kQuoteOpenings) {
        if (MatchSequence(sequence.text) == 0) continue;
        opening = &sequence;
        break;
      }
      if (opening != nullptr) {
        TakeSequence(opening->text, RawTag, count);
        quote_kind_ = static_cast<TVqQuoteKind>(opening->kind);
        continue;
      }
      if (TagDelimiter()) {
        closed = true;
        break;
      }
    } else {
      const QuoteSequence* closing = nullptr;
      for (const QuoteSequence& sequence : kQuoteClosings) {
        if (sequence.kind != quote_kind_ || MatchSequence(sequence.text) == 0) continue;
        closing = &sequence;
        break;
      }
      if (closing != nullptr) {
        TakeSequence(closing->text, RawTag, count);
        quote_kind_ = qkNone;
        continue;
      }
    }
    const bool control = c == '\\' && EvenRunBefore();
    if (control && Peek(1) == '\'') {
      RawTag += "\\'";
      SkipChars(1);
      for (int i = 0; i < 2 && Peek(1) != kEnd; ++i) RawTag += static_cast<char>(ReadVisible());
      count += 4;
    } else if (control && Peek(1) == '~') {
      RawTag += "\\~";
      SkipChars(1);
      count += 2;
    } else {
      RawTag += static_cast<char>(c);
      count += 1;
    }
  }
  if (closed) {
    SkipChars(Peek(1) == '\\' ? 1 : 3);
    return true;
  }
  // No tag after all: the opening delimiter is text, and scanning goes on after it.
  template_pos_ = body_start;
  current_pos_ = body_start - 1;
  quote_kind_ = qkNone;
  quote_len_ = 0;
  quote_text_.clear();
  WriteText();
  RawTag.clear();
  return false;
}

void TVqBaseRTFReport::SkipVerbatimGroup() {
  const size_t end = RtfGroupEnd(template_, static_cast<size_t>(current_pos_ - 1), 0);
  template_pos_ = end == std::string::npos ? template_size_ + 1 : static_cast<int32_t>(end) + 1;
  current_pos_ = template_pos_ - 1;
}

void TVqBaseRTFReport::SplitTag(const std::string& RawTag, std::string& Text,
                                std::string& Markup) const {
  Text.clear();
  Markup.clear();
  // Padding: look-ahead never runs past the end.
  const std::string tag = RawTag + std::string(10, ' ');
  const auto at = [&](size_t i) { return static_cast<uint8_t>(tag[i]); };
  const auto word_at = [&](size_t i, const char* word) {
    const size_t length = std::strlen(word);
    return tag.compare(i, length, word) == 0 && !IsRtfLetter(at(i + length));
  };
  std::string typed;
  int stand_in = 1;  // characters after \uN that stand in for it (\ucN)
  for (size_t i = 0; i < RawTag.size();) {
    const uint8_t c = at(i);
    if (c != '\\') {
      (IsTextByte(c) ? typed : Markup) += static_cast<char>(c);
      ++i;
      continue;
    }
    const uint8_t next = at(i + 1);
    if (next == '\'') {
      const int high = HexValue(at(i + 2));
      const int low = HexValue(at(i + 3));
      const int value = high < 0 || low < 0 ? 0 : high * 16 + low;
      if (value != 0) typed += static_cast<char>(value);
      i += 4;
    } else if (next == '\\' || next == '{' || next == '}') {
      typed += static_cast<char>(next);
      i += 2;
    } else if (next == '~') {
      typed += ' ';
      i += 2;
    } else if (word_at(i + 1, "lquote") || word_at(i + 1, "rquote")) {
      typed += '\'';
      i += 7;
      if (at(i) == ' ') ++i;
    } else if (word_at(i + 1, "ldblquote") || word_at(i + 1, "rdblquote")) {
      typed += static_cast<char>(tag[i + 1] == 'l' ? 0x93 : 0x94);
      i += 10;
      if (at(i) == ' ') ++i;
    } else if (next == 'u' && (IsRtfDigit(at(i + 2)) || (at(i + 2) == '-' && IsRtfDigit(at(i + 3))))) {
      // \uN is a typed character, followed by its stand-in for readers without Unicode (as
      // many characters as the last \ucN says, one by default). A character the code page
      // has is typed with the stand-in passed over; otherwise the stand-in is what was typed.
      // Neither reaches the markup, where \uN would take a character after the value.
      i += 2;
      const bool minus = at(i) == '-';
      if (minus) ++i;
      int32_t value = 0;
      for (; IsRtfDigit(at(i)); ++i) value = std::min(value * 10 + (at(i) - '0'), 1000000);
      if (at(i) == ' ' && i < RawTag.size()) ++i;
      const char32_t code = static_cast<uint16_t>(minus ? -value : value);
      const int byte = Windows1252Byte(code);
      if (byte > 0) {
        typed += static_cast<char>(byte);
        i = SkipRtfCharacters(tag, i, RawTag.size(), stand_in);
      }
    } else {
      // Any other control word, up to the next space, backslash or brace, goes to the markup
      // with the space that ends it.
      const size_t word = i + 1;
      Markup += '\\';
      ++i;
      while (i < tag.size() && at(i) != ' ' && at(i) != '\\' && at(i) != '{' && at(i) != '}')
        Markup += tag[i++];
      if (tag.compare(word, 2, "uc") == 0 && i > word + 2 && IsRtfDigit(at(word + 2)))
        stand_in = std::atoi(tag.c_str() + word + 2);
      if (i < tag.size() && at(i) == ' ' && i < RawTag.size()) {
        Markup += ' ';
        ++i;
      }
    }
  }
  // Spaces are dropped except inside quotes and square brackets; the brackets go too.
  typed = Trim(typed);
  uint8_t quote = 0;
  bool in_brackets = false;
  for (const char ch : typed) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (quote != 0) {
      Text += ch;
      if (IsQuoteClose(quote, c)) quote = 0;
    } else if (IsQuoteOpen(c)) {
      quote = c;
      Text += ch;
    } else if (ch == '[') {
      in_brackets = true;
    } else if (ch == ']') {
      in_brackets = false;
    } else if (ch != ' ' || in_brackets) {
      Text += ch;
    }
  }
  Text = Trim(Text);
}

void TVqBaseRTFReport::CommandLineTail(std::string& Tail) {
  Tail.clear();
  const int32_t saved_pos = template_pos_;
  const int32_t saved_current = current_pos_;
  std::string text;
  std::string markup;
  // Typed text that SplitTag finds in some bytes stays typed text when the bytes go on with a
  // backslash (a tag starts with one): so text before an earlier command of this paragraph
  // is text before this one too, and a tail with text before one of its backslashes cannot
  // be taken. Both save reading a long paragraph again for every command in it.
  if (paragraph_start_ > 0 && paragraph_start_ < tag_start_) {
    if (paragraph_start_ == text_paragraph_) return;
    SplitTag(template_.substr(static_cast<size_t>(paragraph_start_ - 1),
                              static_cast<size_t>(tag_start_ - paragraph_start_)),
             text, markup);
    if (!text.empty()) {
      text_paragraph_ = paragraph_start_;
      return;
    }
  }
  std::string buffer;
  size_t next_look = 64;  // buffer size at which the tail is looked at for text next
  bool at_par = false;
  while (!TemplateExhausted()) {
    const uint8_t c = ReadChar();
    if (c == kEnd && current_pos_ > template_size_) break;
    if (c == '\\' && buffer.size() >= next_look) {
      SplitTag(buffer, text, markup);
      if (!text.empty()) break;
      next_look = 2 * buffer.size();
    }
    buffer += static_cast<char>(c);
    if (c == '\\' && ControlWord("par") && !IsRtfDigit(Peek(4))) {
      at_par = true;
      break;
    }
  }
  if (at_par) {
    buffer.pop_back();
    SplitTag(buffer, text, markup);
    if (text.empty()) {
      // The mark is taken: its paragraph is over. (When it is not taken the scan meets it
      // again later; moving the paragraph start past commands still to come would make them
      // look alone.)
      paragraph_start_ = current_pos_;
      SkipChars(3);
      if (Peek(1) == ' ') SkipChars(1);
      Tail = buffer;
      return;
    }
  }
  template_pos_ = saved_pos;
  current_pos_ = saved_current;
}

void TVqBaseRTFReport::ResetScanner() {
  current_pos_ = 0;
  paragraph_start_ = -1;
  tag_start_ = -1;
  quote_kind_ = qkNone;
  quote_len_ = 0;
  quote_text_.clear();
  in_table_ = 0;
  run_known_at_ = 0;
  run_known_ = 0;
  text_paragraph_ = -1;
}
