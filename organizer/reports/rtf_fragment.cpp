// The RTF fragment converter and its three tables.
#include "organizer/reports/rtf_fragment.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "organizer/reports/base_rtf_report.h"
#include "organizer/reports/rtf_syntax.h"
#include "platform/core/date_time.h"

namespace {

// Converts an RTF fragment so that it can sit inside a report that already has font, colour and
// style tables. ConvertFragment loads those tables into a TVqStream, Convert copies the fragment
// token by token to the output, and the grown tables go back to the report. Each merged table
// records which number became which, and later control words are rewritten through these maps, so
// a fragment's tables have to come before the text that uses them. An opening brace is held back
// in pending_prefix_ until its group writes something, which lets a dropped group vanish without
// leaving a brace behind.
constexpr size_t kTokenWindow = 100;  // bytes a token may span
constexpr const char* kCellParagraphDefaults =
    "\\ql \\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 \\cgrid";


// Changes ASCII letters alone, so the result does not depend on the locale and other bytes pass
// untouched.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

// An optional "-" and digits as a 32-bit number, the way the class library converts text.
int32_t TextToInt32(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  size_t i = negative ? 1 : 0;
  int64_t value = 0;
  bool ok = i < text.size();
  for (; ok && i < text.size(); ++i) {
    // value is tested before it is multiplied, so it stays far inside 64 bits however many digits
    // follow. Empty text and a lone "-" leave ok false and throw.
    ok = IsRtfDigit(text[i]) && value <= INT32_MAX;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  // The range is tested after the sign is applied: "-2147483648" is accepted while "2147483648"
  // throws.
  if (!ok || value > INT32_MAX || value < INT32_MIN)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

// The digits starting at text[i] (none: false) as a 16-bit number; i moves past them.
bool ReadNumber16(const std::string& text, size_t& i, uint16_t& number) {
  const size_t start = i;
  uint32_t value = 0;
  while (i < text.size() && IsRtfDigit(text[i])) {
    value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
    // Stopping at the first excess keeps the 32-bit value from wrapping: "65535" is read and
    // "65536" fails.
    if (value > 0xFFFF) return false;
  }
  number = static_cast<uint16_t>(value);
  return i > start;
}

std::string WithoutControlCharacters(const std::string& entry) {
  std::string clean;
  // Line breaks inside an entry would spoil the comparison of style texts. The unsigned cast keeps
  // bytes from 128 up, which a signed char would make negative.
  for (const char c : entry)
    if (static_cast<uint8_t>(c) >= 32) clean += c;
  return clean;
}

// The position of word in text where digits follow it (npos: none from from on).
size_t FindNumberedWord(const std::string& text, const char* word, size_t from = 0) {
  const size_t length = std::strlen(word);
  for (size_t at = text.find(word, from); at != std::string::npos;
       at = text.find(word, at + 1)) {
    // The digit test keeps longer words out: searching for "\f" finds "\f2" but passes over
    // "\fs20".
    if (at + length < text.size() && IsRtfDigit(text[at + length])) return at;
  }
  return std::string::npos;
}

// Every "\snext<digits>" removed.
std::string WithoutNextStyle(std::string text) {
  for (size_t at = FindNumberedWord(text, "\\snext"); at != std::string::npos;
       at = FindNumberedWord(text, "\\snext", at)) {
    size_t end = at + 6;
    while (end < text.size() && IsRtfDigit(text[end])) ++end;
    // The search resumes at the same position because the following text has moved up to it.
    text.erase(at, end - at);
  }
  return text;
}

// Replaces the number after word at position at by map(number); returns the position after
// the new number.
template <typename Map>
size_t RenumberAt(std::string& text, size_t at, size_t word_length, Map map) {
  // The returned position lies behind the new number, so a caller's loop does not map it again.
  // With 2 mapped to 13, "\f2\b" becomes "\f13\b" and the result is 4 when at is 0.
  const size_t first = at + word_length;
  size_t end = first;
  while (end < text.size() && IsRtfDigit(text[end])) ++end;
  const std::string digits = text.substr(first, end - first);
  const std::string mapped = std::to_string(map(TextToInt32(digits)));
  text.replace(first, end - first, mapped);
  return first + mapped.size();
}

// Each balanced group inside a table group, from its second byte on.
template <typename Visit>
void ForEachInnerGroup(const std::string& group, Visit visit) {
  // Starts behind the table's own brace. Backslash sequences are stepped over, so an escaped brace
  // is not taken for a group, and an unbalanced group ends the walk.
  size_t i = 1;
  while (i < group.size()) {
    const char c = group[i];
    if (c == '\\') {
      i = RtfSkipBackslash(group, i);
    } else if (c == '{') {
      const size_t end = RtfGroupEnd(group, i, 0);
      if (end == std::string::npos) return;
      visit(group.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
}

}  // namespace

// ---- TVQReplTable

void TVQReplTable::Add(int32_t source, int32_t target) {
  // Pairs go in unsorted and are ordered at the next Map, so a run of additions costs one sort.
  pairs_.emplace_back(source, target);
  sorted_ = false;
}

// A number without a pair comes back unchanged.
int32_t TVQReplTable::Map(int32_t source) {
  if (pairs_.empty()) return source;
  if (!sorted_) {
    // The stable sort keeps pairs with the same source in the order they were added, and
    // lower_bound finds the first. After adding 3 to 7, 1 to 4 and 3 to 9, Map(3) gives 7 and
    // Map(2) gives 2.
    std::stable_sort(pairs_.begin(), pairs_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted_ = true;
  }
  const auto at = std::lower_bound(pairs_.begin(), pairs_.end(), source,
                                   [](const auto& pair, int32_t n) { return pair.first < n; });
  return at != pairs_.end() && at->first == source ? at->second : source;
}

// ---- fonts

namespace {

// "{\f<digits><text>}" split into its number and text.
bool ParseFont(const std::string& entry, uint16_t& number, std::string& text) {
  if (entry.size() <= 5 || entry.compare(0, 3, "{\\f") != 0 || !IsRtfDigit(entry[3]) ||
      entry.back() != '}')
    return false;
  size_t i = 3;
  if (!ReadNumber16(entry, i, number)) return false;
  // The rest keeps its closing brace: "{\f2\fswiss Arial;}" gives 2 and "\fswiss Arial;}".
  text = entry.substr(i);
  return true;
}

}  // namespace

bool TVQFontStrings::Load(const std::string& entry) {
  TVQFontStr font;
  if (!ParseFont(entry, font.Number, font.Text)) return false;
  // Loaded fonts keep their numbers, since text already in the report refers to them. The highest
  // one tells Merge where free numbers begin.
  max_number_ = std::max(max_number_, font.Number);
  entries_.push_back(std::move(font));
  return true;
}

bool TVQFontStrings::Merge(const std::string& entry) {
  TVQFontStr font;
  if (!ParseFont(entry, font.Number, font.Text)) return false;
  for (const TVQFontStr& existing : entries_) {
    // Fonts are the same when everything after the number is equal, whatever the numbers are. The
    // fragment's number then maps to the existing one and the table does not grow.
    if (existing.Text != font.Text) continue;
    Add(font.Number, existing.Number);
    return true;
  }
  if (max_number_ == 0xFFFF) return false;
  // One above the highest number in use cannot clash. With 0 and 3 loaded, a new font that calls
  // itself 0 becomes 4.
  const uint16_t target = ++max_number_;
  Add(font.Number, target);
  entries_.push_back({target, font.Text});
  return true;
}

std::string TVQFontStrings::Entry(int i) const {
  if (i < 0 || i >= Count()) return std::string();
  const TVQFontStr& font = entries_[static_cast<size_t>(i)];
  // No closing brace is added because Text still ends with it.
  return "{\\f" + std::to_string(font.Number) + font.Text;
}

// ---- colours

bool TVQColorStrings::Load(const std::string& entry) {
  // The semicolon is part of the entry, so a lone ";", a colour without components, is valid too.
  if (entry.empty() || entry.back() != ';') return false;
  entries_.push_back(entry);
  return true;
}

bool TVQColorStrings::MergeAt(int32_t index, const std::string& entry) {
  if (entry.empty() || entry.back() != ';') return false;
  const auto found = std::find(entries_.begin(), entries_.end(), entry);
  // A colour has no number of its own, just its place in the table. When the entry is not found
  // this is the old size, which is the place the appended entry gets.
  const int32_t target = static_cast<int32_t>(found - entries_.begin());
  if (found == entries_.end()) entries_.push_back(entry);
  Add(index, target);
  return true;
}

std::string TVQColorStrings::Entry(int i) const {
  return i < 0 || i >= Count() ? std::string() : entries_[static_cast<size_t>(i)];
}

// ---- styles

bool TVQStyleStrings::Parse(const std::string& entry, uint8_t& kind, uint16_t& number,
                            std::string& text) {
  if (entry.size() < 6 || entry[0] != '{') return false;
  // Sets kind and text only when a number really follows, so a failed try lets the next form be
  // tested.
  const auto numbered = [&](size_t digits_from, uint8_t style_kind) {
    size_t i = digits_from;
    if (!ReadNumber16(entry, i, number)) return false;
    kind = style_kind;
    text = entry.substr(i);
    return true;
  };
  if (entry.compare(1, 2, "\\s") == 0 && numbered(3, 1)) return true;
  // The fourth index is the letter after the second backslash, c for kind 2 and d for kind 3. The
  // digits begin after the six bytes of "{\*\cs".
  if ((entry.compare(1, 5, "\\*\\cs") == 0 || entry.compare(1, 5, "\\*\\ds") == 0) &&
      numbered(6, entry[4] == 'c' ? 2 : 3))
    return true;
  if ((entry.compare(1, 3, "\\cs") == 0 || entry.compare(1, 3, "\\ds") == 0) &&
      numbered(4, entry[2] == 'c' ? 2 : 3))
    return true;
  // An entry without a numbered style word counts as style 0 of kind 1, with all its text after
  // the brace kept.
  number = 0;
  kind = 1;
  text = entry.substr(1);
  return true;
}

namespace {

bool AcceptableStyle(const std::string& entry) {
  // The size is tested first, so the comparison of the last two bytes cannot start before the
  // beginning.
  return entry.size() > 5 && entry[0] == '{' && entry.compare(entry.size() - 2, 2, ";}") == 0;
}

}  // namespace

bool TVQStyleStrings::Load(const std::string& entry) {
  const std::string clean = WithoutControlCharacters(entry);
  // The last field marks new styles. It is 0 here, so RenumberNew leaves the report's own styles
  // alone.
  TVQStyleStr style{0, 0, std::string(), 0};
  if (!AcceptableStyle(clean) || !Parse(clean, style.Kind, style.Number, style.Text)) return false;
  max_number_ = std::max(max_number_, style.Number);
  entries_.push_back(std::move(style));
  return true;
}

bool TVQStyleStrings::Merge(const std::string& entry) {
  const std::string clean = WithoutControlCharacters(entry);
  // Marked as new: the numbers inside its text still belong to the fragment's tables until
  // RenumberNew runs.
  TVQStyleStr style{0, 0, std::string(), 1};
  if (!AcceptableStyle(clean) || !Parse(clean, style.Kind, style.Number, style.Text)) return false;
  const size_t next = FindNumberedWord(style.Text, "\\snext");
  // A style based on another names it by a fragment number, so equal texts would prove nothing,
  // and such a style gets a new entry. The same holds for \snext unless it points back to the
  // style itself.
  bool matchable = style.Text.find("\\sbasedon") == std::string::npos;
  if (matchable && next != std::string::npos) {
    size_t i = next + 6;
    uint16_t next_number = 0;
    matchable = ReadNumber16(style.Text, i, next_number) && next_number == style.Number;
  }
  if (matchable) {
    const std::string plain = WithoutNextStyle(style.Text);
    for (const TVQStyleStr& existing : entries_) {
      // Both styles must have \snext or both lack it, and then the texts are compared without it.
      // A fragment style 5 with \snext5 can so match the report's style 2 with \snext2, giving the
      // pair 5 to 2.
      const bool has_next = FindNumberedWord(existing.Text, "\\snext") != std::string::npos;
      if (existing.Kind != style.Kind || has_next != (next != std::string::npos)) continue;
      if (WithoutNextStyle(existing.Text) != plain) continue;
      Add(style.Number, existing.Number);
      return true;
    }
  }
  if (max_number_ == 0xFFFF) return false;
  // The old number is needed for the pair and is overwritten on the next line.
  const uint16_t source = style.Number;
  style.Number = ++max_number_;
  Add(source, style.Number);
  entries_.push_back(std::move(style));
  return true;
}

// Brings the references inside new styles over to the report's numbers. It needs complete maps: a
// style may name one that comes later in the sheet, and its fonts and colours come from tables
// merged before.
void TVQStyleStrings::RenumberNew() {
  const auto fonts = [this](int32_t n) { return stream_->Fonts().Map(n); };
  const auto colors = [this](int32_t n) { return stream_->Colors().Map(n); };
  const auto styles = [this](int32_t n) { return Map(n); };
  for (TVQStyleStr& style : entries_) {
    if (style.New == 0) continue;
    std::string& text = style.Text;
    for (size_t at = FindNumberedWord(text, "\\f"); at != std::string::npos;
         at = FindNumberedWord(text, "\\f", at))
      at = RenumberAt(text, at, 2, fonts);
    for (size_t at = FindNumberedWord(text, "\\cf"); at != std::string::npos;
         at = FindNumberedWord(text, "\\cf", at))
      at = RenumberAt(text, at, 3, colors);
    if (const size_t at = FindNumberedWord(text, "\\snext"); at != std::string::npos)
      RenumberAt(text, at, 6, styles);
    if (const size_t at = FindNumberedWord(text, "\\sbasedon"); at != std::string::npos)
      RenumberAt(text, at, 9, styles);
    // Clearing the mark keeps a later style sheet in the same fragment from mapping these numbers
    // a second time.
    style.New = 0;
  }
}

std::string TVQStyleStrings::Entry(int i) const {
  if (i < 0 || i >= Count()) return std::string();
  const TVQStyleStr& style = entries_[static_cast<size_t>(i)];
  const std::string number = std::to_string(style.Number);
  switch (style.Kind) {
    case 1: return "{\\s" + number + style.Text;
    case 2: return "{\\*\\cs" + number + style.Text;
    case 3: return "{\\ds" + number + style.Text;
    default: return "{" + style.Text;
  }
}

// ---- the stream

TVqStream::TVqStream(TVqBaseRTFReport& report, std::string_view input)
    : report_(report), input_(input), styles_(this) {}

// The binary search relies on kVqKeywords being sorted by strcmp and spelled in lower case. The
// result is an index into that table, or -1 for an unknown word.
int TVqStream::FindWord(std::string_view word) {
  const std::string lower = Lower(word);
  const TVQkwAction* end = kVqKeywords + std::size(kVqKeywords);
  const TVQkwAction* at = std::lower_bound(
      kVqKeywords, end, lower,
      [](const TVQkwAction& entry, const std::string& w) { return std::strcmp(entry.Word, w.c_str()) < 0; });
  return at != end && lower == at->Word ? static_cast<int>(at - kVqKeywords) : -1;
}

// Reads one token at pos_ and moves past it. A zero byte ends the input just as its real end does,
// and so does an escape that is cut off.
TVqStream::TTokenKind TVqStream::ReadToken() {
  token_.clear();
  word_.clear();
  param_.clear();
  delimiter_.clear();
  const size_t size = input_.size();
  if (pos_ >= size || input_[pos_] == '\0') return tkEnd;
  const size_t window_end = std::min(size, pos_ + kTokenWindow);
  const char c = input_[pos_];
  if (c == '{' || c == '}') {
    token_ = c;
    ++pos_;
    return c == '{' ? tkGroupOpen : tkGroupClose;
  }
  if (c != '\\') {
    token_ = c;
    ++pos_;
    return tkChar;
  }
  if (pos_ + 1 >= size) return tkEnd;
  const char next = input_[pos_ + 1];
  if (IsRtfLetter(next)) {
    size_t i = pos_ + 1;
    while (i < window_end && IsRtfLetter(input_[i])) ++i;
    // word_ keeps its backslash, as the keywords have it, while sign and digits go to param_.
    word_ = input_.substr(pos_, i - pos_);
    const size_t param_start = i;
    if (i < window_end && input_[i] == '-') ++i;
    while (i < window_end && IsRtfDigit(input_[i])) ++i;
    param_ = input_.substr(param_start, i - param_start);
    // One space after a control word belongs to the word. A second space is text and comes as a
    // token of its own.
    if (i < window_end && input_[i] == ' ') {
      delimiter_ = " ";
      ++i;
    }
    token_ = input_.substr(pos_, i - pos_);
    pos_ = i;
    return tkControlWord;
  }
  if (next == '\'') {
    // The form is a backslash, an apostrophe and two more characters, so four bytes must be left.
    if (size - pos_ < 4) return tkEnd;
    token_ = input_.substr(pos_, 4);
    pos_ += 4;
    return tkHexChar;
  }
  token_ = input_.substr(pos_, 2);
  if (next == '*') {
    pos_ += 2;
    return tkIgnorable;
  }
  if (next == '-' || next == '\\' || next == '{' || next == '}' || next == '~') {
    pos_ += 2;
    return tkControlSymbol;
  }
  token_.clear();
  return tkEnd;
}

void TVqStream::FlushPrefix() {
  if (pending_prefix_.empty()) return;
  // The group now has a brace in the output and will need a closing one. A prefix that does not
  // start with a brace is a held "\*" and changes nothing here.
  if (pending_prefix_[0] == '{' && !groups_.empty()) groups_.back().written = true;
  const std::string prefix = std::move(pending_prefix_);
  pending_prefix_.clear();
  output_->WriteBuffer(prefix.data(), static_cast<int64_t>(prefix.size()));
  open_word_ = false;
}

// All converted text goes through here, so a held brace comes out before the first thing its group
// writes. If "\b" is followed by a dropped word and then "x", the output is "\b x", not "\bx".
void TVqStream::WriteOut(const std::string& text, bool ends_open_word) {
  FlushPrefix();
  if (text.empty()) return;
  // Something was dropped between a control word and this text: a space keeps them apart.
  if (open_word_ && RtfWordTakes(text[0]))
    output_->WriteBuffer(" ", 1);
  output_->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  open_word_ = ends_open_word;
}

int32_t TVqStream::Number() const { return TextToInt32(param_); }

size_t TVqStream::GroupEnd(size_t start) const { return RtfGroupEnd(input_, start, 0); }

// Walks the tokens with a stack of groups. A normal group is copied, a shell loses its own content
// and braces, and a child of a shell survives if its first word is the one to keep. An unbalanced
// group ends the walk early, and the groups still open are then closed.
bool TVqStream::Convert() {
  if (output_ == nullptr) return false;
  for (;;) {
    const TTokenKind kind = ReadToken();
    if (kind == tkEnd) break;
    TGroup* top = groups_.empty() ? nullptr : &groups_.back();
    if (kind == tkGroupOpen) {
      // A child group makes its parent's brace definite, so at most one brace is held back at a
      // time.
      FlushPrefix();
      const bool in_shell = top != nullptr && top->mode == TGroupMode::kShell;
      // ReadToken has already passed the brace, so its own position is pos_ - 1. SkipGroup scans
      // again from there.
      groups_.push_back({pos_ - 1, in_shell ? TGroupMode::kShellChild : TGroupMode::kNormal,
                         false, in_shell ? top->keep : nullptr});
      pending_prefix_ = "{";
      group_start_ = true;
      continue;
    }
    if (kind == tkGroupClose) {
      group_start_ = false;
      if (top == nullptr) continue;  // a brace this conversion did not open
      const TGroup group = *top;
      if (group.mode == TGroupMode::kNormal) {
        // Flushing marks the innermost group as written, so the group must still be on the stack;
        // it is popped afterwards. An empty normal group comes out as "{}".
        WriteOut("}");
      } else if (!group.written) {
        pending_prefix_.clear();
      }
      groups_.pop_back();
      continue;
    }
    if (top != nullptr && top->mode == TGroupMode::kShell) {
      group_start_ = false;
      continue;  // the shell's own content goes
    }
    if (top != nullptr && top->mode == TGroupMode::kShellChild) {
      if (kind == tkIgnorable) {
        pending_prefix_ += token_;
        continue;
      }
      group_start_ = false;
      // The brace is still held, so it comes out with the first thing the result writes, and from
      // here the group is converted like ordinary text.
      if (kind == tkControlWord && Lower(word_) == top->keep) {
        top->mode = TGroupMode::kNormal;  // the result stays in a group of its own
        continue;
      }
      if (!SkipGroup()) break;
      continue;
    }
    switch (kind) {
      // Leaves group_start_ set, so the word after "{\*" still counts as the first in its group.
      case tkIgnorable: pending_prefix_ += token_; continue;
      case tkControlWord:
        if (!HandleWord()) {
          group_start_ = false;
          CloseOpenGroups();
          return true;
        }
        break;
      default: WriteOut(token_); break;
    }
    group_start_ = false;
  }
  CloseOpenGroups();
  return true;
}

bool TVqStream::SkipGroup() {
  // The group is copied and popped before the scan. pos_ then lands behind the closing brace, so
  // Convert does not see that brace and the stack stays in step.
  const TGroup group = groups_.back();
  groups_.pop_back();
  pending_prefix_.clear();
  const size_t end = GroupEnd(group.start);
  if (end == std::string_view::npos) return false;
  pos_ = end;
  return true;
}

void TVqStream::StartShell(const char* keep) {
  TGroup& group = groups_.back();
  group.mode = TGroupMode::kShell;
  group.keep = keep;
  // Forgetting the held brace removes the shell from the output, which is why its end writes
  // nothing either.
  pending_prefix_.clear();
}

bool TVqStream::HandleWord() {
  const std::string lower = Lower(word_);
  // Active content: a field keeps only its result, an object only its \result.
  if (lower == "\\field" || lower == "\\object") {
    // Counts just as the first word of a group, since the whole group becomes the shell.
    if (group_start_) StartShell(lower == "\\field" ? "\\fldrslt" : "\\result");
    return true;
  }
  if (lower == "\\fldinst") return group_start_ ? SkipGroup() : true;
  if (lower == "\\fldrslt") return true;

  const int index = FindWord(lower);
  // An unknown word is dropped with its number and delimiter, while the text after it is still
  // converted.
  if (index < 0) return true;
  const TVQkwAction& entry = kVqKeywords[index];
  const bool in_table = report_.InTable() != 0;
  // A word without a trailing space could swallow a following letter or digit; WriteOut is told so
  // and adds a space where needed.
  const bool open = delimiter_.empty();
  switch (entry.Action) {
    case kaCopy: WriteOut(token_, open); break;
    case kaRewrite: Rewrite(entry.Code, in_table); break;
    case kaParagraph:
      if (entry.Code == 18) {
        // The held brace goes out first, so the position noted next lies behind it.
        // ConvertFragment later overwrites the mark from that position.
        FlushPrefix();
        last_par_pos_ = output_->Position();
        last_par_delimiter_ = delimiter_;
        WriteOut("\\par" + delimiter_, open);
      } else {
        // \binN: its payload of N bytes is dropped with it.
        int64_t count = 0;
        // Digits stop counting once the value exceeds the input's size, so a very long number
        // cannot overflow. A negative count is taken as 0, and the skip is cut to the bytes left.
        for (const char c : param_)
          if (IsRtfDigit(c) && count <= static_cast<int64_t>(input_.size()))
            count = count * 10 + (c - '0');
        if (!param_.empty() && param_[0] == '-') count = 0;
        pos_ += static_cast<size_t>(std::min<int64_t>(count, input_.size() - pos_));
      }
      break;
    // Just noted here: MergeFontTable turns it into a report number, so it takes effect when it
    // stands before the font table.
    case kaDefaultFont: default_font_ = param_; break;
    case kaSkipGroup:
    case kaCopyGroup:
    case kaMergeTable:
      if (group_start_) return HandleGroup(entry);
      break;  // a group word in the middle of a group is dropped
    case kaTableWord:
      if (!in_table) WriteOut(token_, open);
      break;
    default: break;  // kaDrop
  }
  return true;
}

void TVqStream::Rewrite(uint16_t code, bool in_table) {
  const bool open = delimiter_.empty();
  // Swaps the number and keeps the word and its delimiter, so with 2 mapped to 5 "\cf2 " becomes
  // "\cf5 ".
  const auto mapped = [&](TVQReplTable& table) {
    WriteOut(word_ + std::to_string(table.Map(Number())) + delimiter_, open);
  };
  switch (code) {
    case 6:
    case 15: mapped(fonts_); break;
    case 7:
    case 8:
    case 13: mapped(colors_); break;
    case 17:
      if (!in_table) mapped(colors_);
      break;
    case 9:
    case 10:
    case 11: mapped(styles_); break;
    // \plain goes back to the document's default font, which is now the report's, so the
    // fragment's own default is named after it.
    case 12: WriteOut("\\plain\\f" + mapped_default_font_ + delimiter_, open); break;
    // Inside a report table a \row would end the report's own row, so a line break takes its
    // place.
    case 14: WriteOut((in_table ? "\\line" : "\\row") + delimiter_, open); break;
    case 16:
      // \pard also ends table membership and would take the text out of its cell. There the
      // paragraph defaults are spelled out instead.
      WriteOut((in_table ? kCellParagraphDefaults : "\\pard") + delimiter_, open);
      break;
    default: break;
  }
}

bool TVqStream::HandleGroup(const TVQkwAction& entry) {
  // Taken before SkipGroup, which pops the group that holds it.
  const size_t start = groups_.back().start;
  if (!SkipGroup()) return false;
  const std::string group(input_.substr(start, pos_ - start));
  switch (entry.Action) {
    // The group is written as it stands, so numbers inside it are not mapped.
    case kaCopyGroup: WriteOut(group); break;
    case kaMergeTable:
      if (entry.Code == 2) MergeFontTable(group);
      if (entry.Code == 4) MergeColorTable(group);
      if (entry.Code == 5) MergeStyleSheet(group);
      break;
    default: break;  // kaSkipGroup
  }
  return true;
}

void TVqStream::MergeFontTable(const std::string& group) {
  if (group.size() <= 16) return;
  ForEachInnerGroup(group, [this](const std::string& font) { fonts_.Merge(font); });
  // Without a default font word, font 0 is assumed. The lookup follows the merge because the map
  // is filled there.
  if (default_font_.empty()) default_font_ = "0";
  mapped_default_font_ = std::to_string(fonts_.Map(TextToInt32(default_font_)));
}

void TVqStream::MergeColorTable(const std::string& group) {
  if (group.size() <= 11) return;
  // Counts entries as they stand in the fragment, since colour words refer to places.
  // "{\colortbl;\red255;}" gives ";" as 0 and "\red255;" as 1.
  int32_t index = 0;
  size_t from = 10;  // after "{\colortbl"
  for (size_t semicolon = group.find(';', from); semicolon != std::string::npos;
       from = semicolon + 1, semicolon = group.find(';', from))
    colors_.MergeAt(index++, group.substr(from, semicolon + 1 - from));
}

void TVqStream::MergeStyleSheet(const std::string& group) {
  if (group.size() <= 17) return;
  ForEachInnerGroup(group, [this](const std::string& style) { styles_.Merge(style); });
  // Waits until the last style is merged, because the references can point forward.
  styles_.RenumberNew();
}

void TVqStream::CloseOpenGroups() {
  while (!groups_.empty()) {
    const TGroup group = groups_.back();
    // Works from the innermost group outwards. A group whose brace is still held needs no closing
    // one; the held brace is forgotten instead.
    groups_.pop_back();
    if (group.mode != TGroupMode::kNormal) continue;
    if (group.written) {
      WriteOut("}");
    } else {
      pending_prefix_.clear();
    }
  }
}

// ---- entry routines

namespace {

void ConvertFragment(TVqBaseRTFReport& report, TStream& output, std::string_view input) {
  TVqStream stream(report, input);
  stream.SetOutput(&output);
  // The report's tables must be loaded before Convert, so that equal entries are found and new
  // numbers start above the used ones.
  for (int i = 0; i < report.FontList().Count(); ++i) stream.Fonts().Load(report.FontList()[i]);
  for (int i = 0; i < report.ColorList().Count(); ++i) stream.Colors().Load(report.ColorList()[i]);
  for (int i = 0; i < report.StyleList().Count(); ++i) stream.Styles().Load(report.StyleList()[i]);
  // May throw EConvertError on a number it cannot read. The report's lists are cleared after it,
  // so they are still whole in that case.
  stream.Convert();
  report.FontList().Clear();
  for (int i = 0; i < stream.Fonts().Count(); ++i) report.FontList().Add(stream.Fonts().Entry(i));
  report.ColorList().Clear();
  for (int i = 0; i < stream.Colors().Count(); ++i)
    report.ColorList().Add(stream.Colors().Entry(i));
  report.StyleList().Clear();
  for (int i = 0; i < stream.Styles().Count(); ++i)
    report.StyleList().Add(stream.Styles().Entry(i));
  // The fragment's last paragraph mark becomes carriage returns, which readers pass over.
  if (stream.LastParPos() >= 0) {
    const int64_t position = output.Position();
    // Four bytes for "\par" plus its delimiter: the mark is overwritten in place, so nothing after
    // it moves. The position is then put back to the end of the fragment for whatever is written
    // next.
    const std::string blank(4 + stream.LastParDelimiter().size(), '\r');
    output.SetPosition(stream.LastParPos());
    output.WriteBuffer(blank.data(), static_cast<int64_t>(blank.size()));
    output.SetPosition(position);
  }
}

}  // namespace

void WriteRtfText(TVqBaseRTFReport& Report, TStream& Output, const std::string& Text) {
  ConvertFragment(Report, Output, Text);
}

void WriteRtfStream(TVqBaseRTFReport& Report, TStream& Output, TStream& Source) {
  // Reads the whole source from its start, wherever it stood before.
  Source.SetPosition(0);
  std::string bytes(static_cast<size_t>(Source.Size()), '\0');
  const int64_t read = Source.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  // A short read cuts the buffer to the bytes received, and a negative result leaves it empty.
  bytes.resize(static_cast<size_t>(std::max<int64_t>(read, 0)));
  ConvertFragment(Report, Output, bytes);
}
