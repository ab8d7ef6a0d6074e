// The pattern matcher: parser, the linking passes and the evaluator.
//
// Opcodes:
//   H  head of the list          T  tail of the list
//   L  literal text              ?  any one character      S  character set
//   @  position test             !  output directive
//   &  Left then Right           |  Left, else Right from the same position
//   R  lazy repeat of Right (I1 to I2 times) with continuation Left
//   (  )  parentheses, removed by grouping
//   blank  placeholder in front of each R (matches nothing)
//   l  r  heads of branch chains made by the passes; t  their tail (I1 = owning opcode)
//
// Evaluation. A chain evaluated from a position either fails or ends at one position, and
// which one depends on nothing but the subject (not on where the attempt began), so the
// chains inside repeats, which are evaluated from the same positions again and again (by
// later attempts, by the other repetitions of an outer repeat), remember their ends per
// position. A repeat first takes its minimum of repetitions, then tries its continuation,
// and one more repetition each time the continuation fails: the positions it passes form a
// path on which the continuation first succeeds at one place, the same for every way of
// reaching the path, so each repeat remembers, per position, where the continuation first
// succeeds from there and after how many repetitions; the maximum count then only decides
// whether that many are allowed. A repetition that consumes nothing would be followed by the
// same failing continuation until the maximum, so it ends the path.
#include "organizer/areas/contacts/sgrep.h"

#include <algorithm>
#include <utility>

#include "platform/core/format.h"
#include "platform/core/utf8_text.h"

namespace {

constexpr int64_t kNumberCap = 2147483647;  // numbers in patterns stop growing here
constexpr int32_t kUnknown = -2;            // memo entry not yet filled

bool IsChainEnd(char code) { return code == 'T' || code == 't'; }

int DigitValue(char32_t c, int radix) {
  int value = -1;
  if (c >= '0' && c <= '9') value = static_cast<int>(c - '0');
  else if (radix == 16 && c >= 'A' && c <= 'F') value = static_cast<int>(c - 'A' + 10);
  else if (radix == 16 && c >= 'a' && c <= 'f') value = static_cast<int>(c - 'a' + 10);
  return value < radix ? value : -1;
}

std::string NestingMessage(const char* routine) {
  return Format("%s: pattern nested deeper than %d levels", routine, TSGrep::kMaxNesting);
}

std::string Utf8Of(char32_t c) {
  std::string text;
  AppendUtf8(text, c);
  return text;
}

// The members of a set or the characters of a literal as text: every character, except that
// a range of more than 256 is written as its ends around "-".
std::string MembersText(const std::vector<std::pair<char32_t, char32_t>>& members) {
  std::string text;
  for (const auto& [first, last] : members) {
    if (last - first >= 256) {
      text += Utf8Of(first) + "-" + Utf8Of(last);
      continue;
    }
    for (char32_t c = first; c <= last; ++c) AppendUtf8(text, c);
  }
  return text;
}

}  // namespace

// ---- state ----

void TSGrep::SetPattern(const std::string& pattern) {
  Clear();
  pattern_ = pattern;
  pattern_chars_ = Utf8ToChars(pattern);
  compiled_ = false;
  valid_ = true;
  parse_pos_ = 0;
}

void TSGrep::SetSubject(const std::string& subject) {
  subject_ = subject;
  chars_.clear();
  offsets_.clear();
  chars_.reserve(subject.size());
  offsets_.reserve(subject.size() + 1);
  for (size_t i = 0; i < subject.size();) {
    char32_t c = 0;
    offsets_.push_back(i);
    i += DecodeUtf8Char(subject, i, c);
    chars_ += c;
  }
  offsets_.push_back(subject.size());
  match_start_ = 0;
  match_pos_ = 0;
  matched_ = true;
  match_text_.clear();
  steps_ = 0;
  memo_.clear();
}

void TSGrep::Clear() {
  ops_.clear();
  pattern_.clear();
  pattern_chars_.clear();
  subject_.clear();
  chars_.clear();
  offsets_.assign(1, 0);
  match_text_.clear();
  compiled_ = false;
  valid_ = false;
  matched_ = false;
  match_start_ = 0;
  match_pos_ = 0;
  parse_pos_ = 0;
  steps_ = 0;
  remembered_.clear();
  single_element_.clear();
  memo_.clear();
}

void TSGrep::Error(const std::string& message) {
  if (on_error_) on_error_(*this, "(error) " + message);
  valid_ = false;
  matched_ = false;
}

int64_t TSGrep::MatchFirst(const std::string& subject) {
  SetSubject(subject);
  if (!compiled_) {
    Parse_Begin();
    Compile();
    compiled_ = true;
  }
  Search();
  return matched_ ? match_start_ : -1;
}

int64_t TSGrep::MatchNext() {
  match_start_ = match_pos_ + 1;
  Search();
  return matched_ ? match_start_ : -1;
}

bool TSGrep::Execute(const std::string& pattern, const std::string& subject) {
  SetPattern(pattern);
  SetSubject(subject);
  Parse_Begin();
  Compile();
  compiled_ = true;
  Search();
  return matched_;
}

void TSGrep::Dump_OpList(TStringList& lines) const {
  for (const TSGrepOpcode& op : ops_) {
    const char valid[2] = {op.Valid ? 'V' : ' ', 0};
    const char code[2] = {op.Code, 0};
    lines.Add(Format("%1s %3d)%1s%1s [%3d,%3d,%3d,%3d] I1=%4d I2=%4d S=", valid, op.Index,
                     op.Code ? code : "", op.Negate ? "-" : " ", op.Prev, op.Next, op.Left,
                     op.Right, op.I1, op.I2) +
              "\"" + op.Text + "\"");
  }
}

// ---- list building ----

int TSGrep::Append(char code) {
  TSGrepOpcode op;
  op.Code = code;
  op.Index = static_cast<int>(ops_.size());
  ops_.push_back(std::move(op));
  return ops_.back().Index;
}

void TSGrep::AppendRepeat(int min, int max) {
  Append(' ');
  int repeat = Append('R');
  ops_[repeat].I1 = min;
  ops_[repeat].I2 = max;
}

void TSGrep::Link(int from, int to) {
  if (from >= 0) ops_[from].Next = to;
  if (to >= 0) ops_[to].Prev = from;
}

void TSGrep::Remove(int op) {
  TSGrepOpcode& o = ops_[op];
  o.Valid = false;
  o.Next = o.Prev = o.Left = o.Right = -2;
}

int TSGrep::MakeChain(char head_code, int first, int last, int owner) {
  int head = Append(head_code);
  int tail = Append('t');
  ops_[tail].I1 = owner;
  if (first < 0) {
    Link(head, tail);
  } else {
    Link(head, first);
    Link(last, tail);
  }
  ops_[head].Prev = -1;
  ops_[tail].Next = -1;
  return head;
}

bool TSGrep::IsElement(int op) const {
  if (op < 0 || op >= static_cast<int>(ops_.size()) || !ops_[op].Valid) return false;
  char code = ops_[op].Code;
  return code != 'H' && code != 'T' && code != 'l' && code != 'r' && code != 't';
}

void TSGrep::ClearMarks() {
  for (TSGrepOpcode& op : ops_) op.Visited = false;
}

// ---- parsing ----

void TSGrep::Parse_Begin() {
  if (Append('H') != 0) {
    Error("Parse_Begin: list head is not tag 0");
    return;
  }
  parse_pos_ = 1;
  while (!AtEnd() && valid_) Parse_Opcode();
  Append('T');
}

void TSGrep::Parse_Opcode() {
  while (!AtEnd() && Current() >= 1 && Current() <= 32) ++parse_pos_;
  if (AtEnd()) return;
  const char32_t c = Current();
  const auto literal = [this](std::u32string chars) {
    TSGrepOpcode& op = ops_[Append('L')];
    op.Text = CharsToUtf8(chars);
    op.Chars = std::move(chars);
  };
  switch (c) {
    case '!': {
      ++parse_pos_;
      if (AtEnd() || (Current() != 'A' && Current() != 'B' && Current() != 'S' &&
                      Current() != 'T')) {
        Error("Parse_Opcode: invalid output directive");
        return;
      }
      int op = Append('!');
      ops_[op].Text = std::string(1, static_cast<char>(Current()));
      ++parse_pos_;
      break;
    }
    case '"': {
      const TRanges text = Parse_Quote('"', '"', false, false, nullptr);
      if (!valid_) return;
      std::u32string chars;
      for (const auto& range : text) chars += range.first;
      literal(std::move(chars));
      break;
    }
    case '%':
      Parse_SpecialSpan();
      break;
    case '&':
    case '(':
    case ')':
    case '|':
    case '?':
      ++parse_pos_;
      Append(static_cast<char>(c));
      break;
    case '*':
      ++parse_pos_;
      AppendRepeat(0, kMaxRepeat);
      Append('?');
      break;
    case '@': {
      ++parse_pos_;
      TNumber number = Parse_Number(10);
      if (!valid_) return;
      int op = Append('@');
      ops_[op].I1 = static_cast<int>(number.value);
      ops_[op].Negate = number.negative;
      break;
    }
    case '[': {
      bool negate = false;
      TRanges members = Parse_Quote('[', ']', true, true, &negate);
      if (!valid_) return;
      TSGrepOpcode& op = ops_[Append('S')];
      op.Text = MembersText(members);
      op.Ranges = std::move(members);
      op.Negate = negate;
      break;
    }
    case '\\': {
      const char32_t decoded = Parse_Slash();
      if (!valid_) return;
      literal(std::u32string(1, decoded));
      break;
    }
    case '{':
      Parse_Repeat();
      break;
    default:
      ++parse_pos_;
      literal(std::u32string(1, c));
      break;
  }
}

TSGrep::TRanges TSGrep::Parse_Quote(char32_t open, char32_t close, bool allow_negate,
                                    bool allow_ranges, bool* negate) {
  TRanges text;
  if (AtEnd() || Current() != open) {
    Error("Parse_Quote: no open quote (" + Utf8Of(open) + ")");
    return text;
  }
  ++parse_pos_;
  if (allow_negate && !AtEnd() && Current() == '-') {
    if (negate) *negate = true;
    ++parse_pos_;
  }
  // One character of the quote, a backslash escape decoded.
  auto read_one = [this]() -> char32_t {
    if (Current() == '\\') return Parse_Slash();
    return pattern_chars_[static_cast<size_t>(parse_pos_++ - 1)];
  };
  while (!AtEnd() && Current() != close) {
    const char32_t first = read_one();
    if (!valid_) return text;
    if (allow_ranges && !AtEnd() && Current() == '-') {
      ++parse_pos_;
      if (AtEnd()) {
        text.emplace_back(first, first);
        break;
      }
      const char32_t last = read_one();
      if (!valid_) return text;
      if (last >= first) text.emplace_back(first, last);
    } else {
      text.emplace_back(first, first);
    }
  }
  if (AtEnd()) {
    Error("Parse_Quote: no close quote (" + Utf8Of(close) + ") \"" + MembersText(text) + "\"");
    return text;
  }
  ++parse_pos_;
  return text;
}

char32_t TSGrep::Parse_Slash() {
  if (AtEnd() || Current() != '\\') {
    Error("Parse_Slash: leading \"\\\" not found");
    return 0;
  }
  ++parse_pos_;
  if (AtEnd()) {
    Error("Parse_Slash: no character after slash");
    return 0;
  }
  const char32_t c = Current();
  if (c == '0') return Parse_Number(8).low_byte;
  if (c >= '1' && c <= '9') return Parse_Number(10).low_byte;
  ++parse_pos_;
  switch (c) {
    case 'x':
      return Parse_Number(16).low_byte;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    case 'f':
      return 12;
    default:
      return c;
  }
}

TSGrep::TNumber TSGrep::Parse_Number(int radix) {
  TNumber number;
  if (radix == 10 && !AtEnd() && Current() == '-') {
    number.negative = true;
    ++parse_pos_;
  }
  uint32_t wrapped = 0;  // the number modulo 2^32, for its low byte
  int digits = 0;
  for (; !AtEnd(); ++parse_pos_, ++digits) {
    int digit = DigitValue(Current(), radix);
    if (digit < 0) break;
    wrapped = wrapped * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
    number.value = number.value > (kNumberCap - digit) / radix ? kNumberCap
                                                                : number.value * radix + digit;
  }
  if (digits == 0) Error("Parse_Number: number not found");
  number.low_byte = static_cast<uint8_t>(wrapped & 0xFF);
  return number;
}

void TSGrep::Parse_SpecialSpan() {
  if (AtEnd() || Current() != '%') {
    Error("Parse_SpecialSpan: no open \"%\" found");
    return;
  }
  ++parse_pos_;
  bool negate = false;
  if (!AtEnd() && Current() == '-') {
    negate = true;
    ++parse_pos_;
  }
  if (AtEnd()) {
    Error("Parse_SpecialSpan: no spanning definition character after \"%\"");
    return;
  }
  const char32_t letter = Current();
  const std::pair<char32_t, char32_t> digits('0', '9'), lower('a', 'z'), upper('A', 'Z');
  TRanges members;
  switch (letter) {
    case 'N':
    case 'n':
      members = {digits};
      break;
    case 'A':
    case 'a':
      members = {lower, upper};
      break;
    case 'X':
    case 'x':
      members = {digits, lower, upper};
      break;
    case 'W':
    case 'w':
      members = {{1, 32}};
      break;
    default:
      Error("Parse_SpecialSpan: unknown spanning definition character \"" + Utf8Of(letter) +
            "\"");
      return;
  }
  ++parse_pos_;
  if (letter >= 'A' && letter <= 'Z') AppendRepeat(0, kMaxRepeat);
  TSGrepOpcode& op = ops_[Append('S')];
  op.Text = MembersText(members);
  op.Ranges = std::move(members);
  op.Negate = negate;
}

void TSGrep::Parse_Repeat() {
  if (AtEnd() || Current() != '{') {
    Error("Parse_Repeat: open bracket not found");
    return;
  }
  ++parse_pos_;
  auto skip_blanks = [this]() {
    while (!AtEnd() && Current() >= 1 && Current() <= 32) ++parse_pos_;
  };
  // An optional number with an optional minus sign; false after an error.
  auto optional_number = [this](bool* given, int64_t* value) {
    if (AtEnd() || (Current() != '-' && DigitValue(Current(), 10) < 0)) return true;
    TNumber number = Parse_Number(10);
    *given = true;
    *value = number.negative ? -number.value : number.value;
    return valid_;
  };
  bool has_min = false, has_colon = false, has_max = false;
  int64_t min = 0, max = 0;
  skip_blanks();
  if (!optional_number(&has_min, &min)) return;
  skip_blanks();
  if (!AtEnd() && Current() == ':') {
    has_colon = true;
    ++parse_pos_;
  }
  skip_blanks();
  if (!optional_number(&has_max, &max)) return;
  skip_blanks();
  if (AtEnd() || Current() != '}') {
    Error("Parse_Repeat: close bracket not found");
    return;
  }
  ++parse_pos_;
  if (!has_colon) {
    max = min;
  } else if (!has_min) {
    min = 0;
    if (!has_max) max = 0;
  } else if (!has_max) {
    max = min > kMaxRepeat ? kNumberCap : kMaxRepeat;
  }
  if (min < 0 || max < 0) {
    Error(Format("Parse_Repeat: invalid repeat factor: %lld %lld", static_cast<long long>(min),
                 static_cast<long long>(max)));
    return;
  }
  // Numbers stop growing at the largest int, so both fit.
  AppendRepeat(static_cast<int>(min), static_cast<int>(max));
}

// ---- compiling ----

void TSGrep::Compile() {
  const int count = static_cast<int>(ops_.size());
  for (int i = 0; i < count; ++i) {
    ops_[i].Prev = i - 1;
    ops_[i].Next = i + 1 < count ? i + 1 : -1;
  }
  if (valid_) Sort_SubExpr();
  if (valid_) Sort_Branches();
  if (valid_) Sort_Repeat();
  if (valid_) Check_Nesting();
  if (!valid_) return;
  BuildOperands();
  MarkRepeatedChains();
}

void TSGrep::BuildOperands() {
  single_element_.assign(ops_.size(), -1);
  for (TSGrepOpcode& op : ops_) {
    if (op.Code == 'R') {
      const int element = ops_[op.Right].Next;
      const TSGrepOpcode& e = ops_[element];
      if (e.Code == '?' || e.Code == 'S' || (e.Code == 'L' && e.Chars.size() == 1))
        single_element_[static_cast<size_t>(op.Index)] = element;
    }
    if (op.Code != 'S') continue;
    op.Set.reset();
    for (const auto& [first, last] : op.Ranges)
      for (char32_t c = first; c <= last && c < 256; ++c) op.Set.set(c);
    if (op.Negate) {
      op.Set.flip();
      op.Set.reset(0);
    }
  }
}

// The chains inside a repeat (its element and its continuation, and every chain within them)
// are evaluated from the same positions again and again, so their ends are remembered.
void TSGrep::MarkRepeatedChains() {
  remembered_.assign(ops_.size(), false);
  std::vector<std::pair<int, bool>> chains = {{0, false}};  // chain start, inside a repeat
  while (!chains.empty()) {
    auto [op, repeated] = chains.back();
    chains.pop_back();
    remembered_[static_cast<size_t>(op)] = repeated && op != 0;
    for (; op != -1; op = ops_[op].Next) {
      const TSGrepOpcode& o = ops_[op];
      const bool inner = repeated || o.Code == 'R';
      if (o.Left != -1) chains.emplace_back(o.Left, inner);
      if (o.Right != -1) chains.emplace_back(o.Right, inner);
      if (IsChainEnd(o.Code)) break;
    }
  }
}

// Every group becomes one & whose Right is the chain r, content, t. Groups are collapsed in
// the order their closing parenthesis appears, each with the nearest open one before it, so
// the innermost group goes first.
void TSGrep::Sort_SubExpr() {
  ClearMarks();
  std::vector<int> opens;
  bool unmatched_close = false;
  for (int op = 0; op != -1;) {
    if (op < 0 || op >= static_cast<int>(ops_.size())) {
      Error(Format("Sort_SubExpr: invalid op index %d", op));
      return;
    }
    if (ops_[op].Visited) {
      Error(Format("Sort_SubExpr: circular reference at %d", op));
      return;
    }
    ops_[op].Visited = true;
    const int next = ops_[op].Next;
    if (ops_[op].Code == '(') {
      opens.push_back(op);
    } else if (ops_[op].Code == ')') {
      if (opens.empty()) {
        unmatched_close = true;
      } else {
        const int open = opens.back();
        opens.pop_back();
        const int group = Append('&');
        const int first = ops_[open].Next, last = ops_[op].Prev;
        const int before = ops_[open].Prev;
        Link(before, group);
        Link(group, next);
        ops_[group].Right = first == op ? MakeChain('r', -1, -1, group)
                                        : MakeChain('r', first, last, group);
        ops_[group].Visited = true;
        Remove(open);
        Remove(op);
      }
    }
    op = next;
  }
  if (unmatched_close || !opens.empty()) Error("Sort_SubExpr: unmatched parentheses");
}

// Every & and | not yet linked takes the element before it as Left and the element after it
// as Right, in list order.
void TSGrep::Sort_Branches() {
  ClearMarks();
  for (int op = 0; op < static_cast<int>(ops_.size()) && valid_; ++op) {
    TSGrepOpcode& o = ops_[op];
    if (!o.Valid || (o.Code != '&' && o.Code != '|') || o.Left != -1 || o.Right != -1) continue;
    const int left = o.Prev, right = o.Next;
    if (!IsElement(left) || !IsElement(right)) {
      Error(Format("Sort_Branches: invalid branch at %d", op));
      return;
    }
    if (left == op || right == op) {
      Error(Format("Sort_Branches: circular reference at %d", op));
      return;
    }
    const int before = ops_[left].Prev, after = ops_[right].Next;
    Link(before, op);
    Link(op, after);
    const int left_chain = MakeChain('l', left, left, op);
    const int right_chain = MakeChain('r', right, right, op);
    ops_[op].Left = left_chain;
    ops_[op].Right = right_chain;
  }
}

// Every R not yet linked repeats the one element after it (Right = r, element, t); the rest
// of its chain becomes its continuation (Left = l, rest, t).
void TSGrep::Sort_Repeat() {
  ClearMarks();
  for (int op = 0; op < static_cast<int>(ops_.size()) && valid_; ++op) {
    if (!ops_[op].Valid || ops_[op].Code != 'R' || ops_[op].Left != -1 || ops_[op].Right != -1)
      continue;
    const int element = ops_[op].Next;
    if (!IsElement(element)) {
      Error(Format("Sort_Repeat: invalid repeat code at %d", op));
      return;
    }
    const int after = ops_[element].Next;
    // Find the end of the chain; repeats still waiting on the way will nest inside this one.
    std::vector<int> marked;
    int end = after, waiting = 0;
    bool ok = true;
    while (ok && end >= 0 && end < static_cast<int>(ops_.size()) && !IsChainEnd(ops_[end].Code)) {
      TSGrepOpcode& o = ops_[end];
      if (o.Visited) {
        Error(Format("Sort_Repeat: circular reference at %d", op));
        ok = false;
      } else if (o.Code == 'R' && o.Left == -1 && o.Right == -1 && ++waiting > kMaxNesting) {
        Error(NestingMessage("Sort_Repeat"));
        ok = false;
      }
      o.Visited = true;
      marked.push_back(end);
      end = o.Next;
    }
    for (int m : marked) ops_[m].Visited = false;
    if (!ok) return;
    if (end < 0 || end >= static_cast<int>(ops_.size())) {
      Error(Format("Sort_Repeat: invalid repeat code at %d", op));
      return;
    }
    const int last = ops_[end].Prev;
    ops_[op].Right = MakeChain('r', element, element, op);
    if (after == end) {
      Link(op, after);
    } else {
      ops_[op].Left = MakeChain('l', after, last, op);
      Link(op, end);
    }
  }
}

// Walks the linked tree without recursion and refuses nesting the evaluator could not
// follow within kMaxNesting levels.
void TSGrep::Check_Nesting() {
  ClearMarks();
  std::vector<std::pair<int, int>> chains = {{0, 0}};  // chain start, depth
  while (!chains.empty()) {
    auto [op, depth] = chains.back();
    chains.pop_back();
    if (depth > kMaxNesting) {
      Error(NestingMessage("Check_Nesting"));
      return;
    }
    while (op != -1) {
      if (op < 0 || op >= static_cast<int>(ops_.size()) || !ops_[op].Valid) {
        Error(Format("Check_Nesting: invalid op index %d", op));
        return;
      }
      TSGrepOpcode& o = ops_[op];
      if (o.Visited) {
        Error(Format("Check_Nesting: circular reference at %d", op));
        return;
      }
      o.Visited = true;
      if (o.Left != -1) chains.emplace_back(o.Left, depth + 1);
      if (o.Right != -1) chains.emplace_back(o.Right, depth + 1);
      if (IsChainEnd(o.Code)) break;
      op = o.Next;
    }
  }
}

// ---- searching ----

void TSGrep::Search() {
  if (!valid_ || ops_.empty() || ops_[0].Code != 'H') {
    matched_ = false;
    match_start_ = match_pos_ = 0;
    match_text_.clear();
    return;
  }
  if (memo_.size() != ops_.size()) memo_.assign(ops_.size(), TMemo());
  const int64_t length = Length();
  match_start_ = std::max<int64_t>(match_start_, 0);
  matched_ = false;
  for (; match_start_ <= length; ++match_start_) {
    const int64_t end = Eval_List(0, match_start_);
    if (!valid_) break;
    if (end >= 0) {
      matched_ = true;
      match_pos_ = end;
      break;
    }
  }
  if (matched_) {
    match_text_ = SubjectText(match_start_, match_pos_);
  } else {
    match_pos_ = match_start_;
    match_text_.clear();
  }
}

std::string TSGrep::SubjectText(int64_t from, int64_t to) const {
  const size_t begin = offsets_[static_cast<size_t>(from)];
  return subject_.substr(begin, offsets_[static_cast<size_t>(to)] - begin);
}

bool TSGrep::CharMatches(const TSGrepOpcode& op, int64_t pos) const {
  if (pos >= Length()) return false;
  const char32_t c = chars_[static_cast<size_t>(pos)];
  switch (op.Code) {
    case '?':
      return true;
    case 'L':
      return op.Chars.size() == 1 && op.Chars[0] == c;
    case 'S': {
      if (c < 256) return op.Set.test(c);
      bool member = false;
      for (const auto& [first, last] : op.Ranges) member = member || (c >= first && c <= last);
      return member != op.Negate;
    }
    default:
      return false;
  }
}

int64_t TSGrep::Eval_List(int op, int64_t pos) {
  const int64_t length = Length();
  while (op != -1) {
    if (op < 0 || op >= static_cast<int>(ops_.size())) {
      Error(Format("Eval_List: invalid op index %d", op));
      return -1;
    }
    ++steps_;
    const TSGrepOpcode& o = ops_[op];
    if (!o.Valid) return -1;
    switch (o.Code) {
      case ' ':
      case 'H':
      case 'l':
      case 'r':
        break;
      case 'T':
      case 't':
        return pos;
      case 'L':
        steps_ += static_cast<int64_t>(o.Chars.size());
        for (const char32_t c : o.Chars) {
          if (pos >= length || chars_[static_cast<size_t>(pos)] != c) return -1;
          ++pos;
        }
        break;
      case '?':
      case 'S':
        if (!CharMatches(o, pos)) return -1;
        ++pos;
        break;
      case '@': {
        const int64_t expected = o.Negate ? length - o.I1 + 1 : o.I1;
        if (pos != expected) return -1;
        break;
      }
      case '!':
        Eval_Output(o, pos);
        if (!valid_) return -1;
        break;
      case '&':
        pos = EvalChain(o.Left, pos);
        if (pos >= 0) pos = EvalChain(o.Right, pos);
        if (pos < 0) return -1;
        break;
      case '|': {
        int64_t end = EvalChain(o.Left, pos);
        if (end < 0 && valid_) end = EvalChain(o.Right, pos);
        if (end < 0) return -1;
        pos = end;
        break;
      }
      case 'R':
        pos = EvalRepeat(o, pos);
        if (pos < 0) return -1;
        break;
      default:
        Error(std::string("Eval_List: unknown opcode: ") + o.Code);
        return -1;
    }
    op = o.Next;
  }
  return pos;
}

int64_t TSGrep::EvalChain(int head, int64_t pos) {
  if (head == -1) return pos;
  if (head < 0 || head >= static_cast<int>(remembered_.size()) ||
      !remembered_[static_cast<size_t>(head)])
    return Eval_List(head, pos);
  std::vector<int32_t>& ends = memo_[static_cast<size_t>(head)].end;
  if (ends.empty()) ends.assign(chars_.size() + 1, kUnknown);
  const size_t at = static_cast<size_t>(pos);
  if (ends[at] != kUnknown) return ends[at];
  const int64_t end = Eval_List(head, pos);
  if (!valid_) return -1;
  ends[at] = static_cast<int32_t>(end);
  return end;
}

int64_t TSGrep::EvalRepeat(const TSGrepOpcode& op, int64_t pos) {
  const int64_t start = RepeatMinimum(op, pos, op.I1);
  if (start < 0) return -1;
  const auto [end, repetitions] = FirstContinuation(op, start);
  const int64_t allowed = std::max(0, op.I2 - op.I1);
  return end >= 0 && repetitions <= allowed ? end : -1;
}

int64_t TSGrep::RepeatMinimum(const TSGrepOpcode& op, int64_t pos, int count) {
  if (count == 0) return pos;
  const int element = single_element_[static_cast<size_t>(op.Index)];
  if (element >= 0) {
    // count characters of the element's kind must follow in a row.
    std::vector<int32_t>& run = memo_[static_cast<size_t>(op.Index)].run;
    if (run.empty()) {
      run.assign(chars_.size() + 1, 0);
      for (int64_t i = Length() - 1; i >= 0; --i) {
        ++steps_;
        if (CharMatches(ops_[static_cast<size_t>(element)], i))
          run[static_cast<size_t>(i)] = run[static_cast<size_t>(i) + 1] + 1;
      }
    }
    return run[static_cast<size_t>(pos)] >= count ? pos + count : -1;
  }
  for (int i = 0; i < count; ++i) {
    ++steps_;
    const int64_t next = EvalChain(op.Right, pos);
    if (next < 0) return -1;
    if (next == pos) break;  // the rest of the repetitions end here too
    pos = next;
  }
  return pos;
}

int64_t TSGrep::RepeatStep(const TSGrepOpcode& op, int64_t pos) {
  ++steps_;
  const int element = single_element_[static_cast<size_t>(op.Index)];
  if (element >= 0) return CharMatches(ops_[static_cast<size_t>(element)], pos) ? pos + 1 : -1;
  const int64_t next = EvalChain(op.Right, pos);
  return next == pos ? -1 : next;
}

std::pair<int64_t, int64_t> TSGrep::FirstContinuation(const TSGrepOpcode& op, int64_t pos) {
  TMemo& memo = memo_[static_cast<size_t>(op.Index)];
  if (memo.first.empty()) {
    memo.first.assign(chars_.size() + 1, kUnknown);
    memo.steps.assign(chars_.size() + 1, 0);
  }
  // Walk on by repetitions until the continuation succeeds, a repetition fails, or a position
  // whose answer is known; then every position passed gets its answer.
  std::vector<int64_t> path;
  int64_t at = pos;
  while (memo.first[static_cast<size_t>(at)] == kUnknown) {
    ++steps_;
    const int64_t end = EvalChain(op.Left, at);
    if (!valid_) return {-1, 0};
    if (end >= 0) {
      memo.first[static_cast<size_t>(at)] = static_cast<int32_t>(end);
      break;
    }
    const int64_t next = RepeatStep(op, at);
    if (!valid_) return {-1, 0};
    if (next < 0) {
      memo.first[static_cast<size_t>(at)] = -1;
      break;
    }
    path.push_back(at);
    at = next;
  }
  const int32_t found = memo.first[static_cast<size_t>(at)];
  const int32_t base = memo.steps[static_cast<size_t>(at)];
  for (size_t k = 0; k < path.size(); ++k) {
    memo.first[static_cast<size_t>(path[k])] = found;
    memo.steps[static_cast<size_t>(path[k])] =
        found < 0 ? 0 : base + static_cast<int32_t>(path.size() - k);
  }
  return {memo.first[static_cast<size_t>(pos)], memo.steps[static_cast<size_t>(pos)]};
}

void TSGrep::Eval_Output(const TSGrepOpcode& op, int64_t pos) {
  const char directive = op.Text.empty() ? ' ' : op.Text[0];
  std::string text;
  switch (directive) {
    case 'A':
      text = Format("%lld", static_cast<long long>(match_start_));
      break;
    case 'B':
      text = Format("%lld", static_cast<long long>(pos));
      break;
    case 'S':
      text = SubjectText(match_start_, std::max(pos, match_start_));
      break;
    case 'T':
      text = SubjectText(0, pos);
      break;
    default:
      Error(std::string("Eval_Output: invalid output directive \"") + directive + "\"");
      return;
  }
  if (on_output_) on_output_(*this, text);
}
