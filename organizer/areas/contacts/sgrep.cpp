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
#include "organizer/areas/contacts/sgrep.h"

#include <algorithm>
#include <utility>

#include "platform/core/format.h"

namespace {

constexpr int64_t kNumberCap = 2147483647;  // numbers in patterns stop growing here

bool IsChainEnd(char code) { return code == 'T' || code == 't'; }

int DigitValue(char c, int radix) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (radix == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
  else if (radix == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < radix ? value : -1;
}

std::string CharRange(char from, char to) {
  std::string text;
  for (int code = static_cast<unsigned char>(from); code <= static_cast<unsigned char>(to); ++code)
    text.push_back(static_cast<char>(code));
  return text;
}

std::string NestingMessage(const char* routine) {
  return Format("%s: pattern nested deeper than %d levels", routine, TSGrep::kMaxNesting);
}

}  // namespace

// ---- state ----

void TSGrep::SetPattern(const std::string& pattern) {
  Clear();
  pattern_ = pattern;
  compiled_ = false;
  valid_ = true;
  parse_pos_ = 0;
}

void TSGrep::SetSubject(const std::string& subject) {
  subject_ = subject;
  match_start_ = 0;
  match_pos_ = 0;
  matched_ = true;
  match_text_.clear();
}

void TSGrep::Clear() {
  ops_.clear();
  pattern_.clear();
  subject_.clear();
  match_text_.clear();
  compiled_ = false;
  valid_ = false;
  matched_ = false;
  match_start_ = 0;
  match_pos_ = 0;
  parse_pos_ = 0;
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
  const char c = Current();
  switch (c) {
    case '!': {
      ++parse_pos_;
      if (AtEnd() || (Current() != 'A' && Current() != 'B' && Current() != 'S' &&
                      Current() != 'T')) {
        Error("Parse_Opcode: invalid output directive");
        return;
      }
      int op = Append('!');
      ops_[op].Text = std::string(1, Current());
      ++parse_pos_;
      break;
    }
    case '"': {
      std::string text = Parse_Quote('"', '"', false, false, nullptr);
      if (!valid_) return;
      ops_[Append('L')].Text = std::move(text);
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
      Append(c);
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
      std::string members = Parse_Quote('[', ']', true, true, &negate);
      if (!valid_) return;
      int op = Append('S');
      ops_[op].Text = std::move(members);
      ops_[op].Negate = negate;
      break;
    }
    case '\\': {
      char decoded = Parse_Slash();
      if (!valid_) return;
      ops_[Append('L')].Text = std::string(1, decoded);
      break;
    }
    case '{':
      Parse_Repeat();
      break;
    default:
      ++parse_pos_;
      ops_[Append('L')].Text = std::string(1, c);
      break;
  }
}

std::string TSGrep::Parse_Quote(char open, char close, bool allow_negate, bool allow_ranges,
                                bool* negate) {
  std::string text;
  if (AtEnd() || Current() != open) {
    Error(std::string("Parse_Quote: no open quote (") + open + ")");
    return text;
  }
  ++parse_pos_;
  if (allow_negate && !AtEnd() && Current() == '-') {
    if (negate) *negate = true;
    ++parse_pos_;
  }
  // One character of the quote, a backslash escape decoded.
  auto read_one = [this]() -> char {
    if (Current() == '\\') return Parse_Slash();
    return pattern_[parse_pos_++ - 1];
  };
  while (!AtEnd() && Current() != close) {
    char first = read_one();
    if (!valid_) return text;
    if (allow_ranges && !AtEnd() && Current() == '-') {
      ++parse_pos_;
      if (AtEnd()) {
        text.push_back(first);
        break;
      }
      char last = read_one();
      if (!valid_) return text;
      text += CharRange(first, last);
    } else {
      text.push_back(first);
    }
  }
  if (AtEnd()) {
    Error(std::string("Parse_Quote: no close quote (") + close + ") \"" + text + "\"");
    return text;
  }
  ++parse_pos_;
  return text;
}

char TSGrep::Parse_Slash() {
  if (AtEnd() || Current() != '\\') {
    Error("Parse_Slash: leading \"\\\" not found");
    return 0;
  }
  ++parse_pos_;
  if (AtEnd()) {
    Error("Parse_Slash: no character after slash");
    return 0;
  }
  const char c = Current();
  if (c == '0') return static_cast<char>(Parse_Number(8).low_byte);
  if (c >= '1' && c <= '9') return static_cast<char>(Parse_Number(10).low_byte);
  ++parse_pos_;
  switch (c) {
    case 'x':
      return static_cast<char>(Parse_Number(16).low_byte);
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
  const char letter = Current();
  const std::string digits = CharRange('0', '9');
  const std::string letters = CharRange('a', 'z') + CharRange('A', 'Z');
  std::string members;
  switch (letter) {
    case 'N':
    case 'n':
      members = digits;
      break;
    case 'A':
    case 'a':
      members = letters;
      break;
    case 'X':
    case 'x':
      members = digits + letters;
      break;
    case 'W':
    case 'w':
      members = CharRange(1, 32);
      break;
    default:
      Error(std::string("Parse_SpecialSpan: unknown spanning definition character \"") +
            letter + "\"");
      return;
  }
  ++parse_pos_;
  if (letter >= 'A' && letter <= 'Z') AppendRepeat(0, kMaxRepeat);
  int op = Append('S');
  ops_[op].Text = std::move(members);
  ops_[op].Negate = negate;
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
    max = kMaxRepeat;
  }
  if (min < 0 || max < 0 || min > kMaxRepeat || max > kMaxRepeat) {
    Error(Format("Parse_Repeat: invalid repeat factor: %lld %lld", static_cast<long long>(min),
                 static_cast<long long>(max)));
    return;
  }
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
  for (TSGrepOpcode& op : ops_) {
    if (op.Code != 'S') continue;
    op.Set.reset();
    for (char member : op.Text) op.Set.set(static_cast<unsigned char>(member));
    if (op.Negate) {
      op.Set.flip();
      op.Set.reset(0);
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
  const int64_t length = static_cast<int64_t>(subject_.size());
  steps_left_ = kBaseSteps + kStepsPerByte * length;
  match_start_ = std::max<int64_t>(match_start_, 0);
  matched_ = false;
  while (match_start_ <= length) {
    matched_ = true;
    match_pos_ = match_start_;
    Eval_List(0);
    if (!valid_) matched_ = false;
    if (matched_ || !valid_) break;
    ++match_start_;
  }
  if (matched_)
    match_text_ = subject_.substr(static_cast<size_t>(match_start_),
                                  static_cast<size_t>(match_pos_ - match_start_));
  else
    match_text_.clear();
}

void TSGrep::Eval_List(int op) {
  const int64_t length = static_cast<int64_t>(subject_.size());
  while (op != -1 && matched_ && valid_) {
    if (op < 0 || op >= static_cast<int>(ops_.size())) {
      Error(Format("Eval_List: invalid op index %d", op));
      return;
    }
    if (--steps_left_ < 0) {
      Error("Search: pattern too complex for this text, search given up");
      return;
    }
    const TSGrepOpcode& o = ops_[op];
    if (!o.Valid) matched_ = false;
    switch (o.Code) {
      case ' ':
      case 'H':
      case 'l':
      case 'r':
        break;
      case 'T':
      case 't':
        return;
      case 'L':
        steps_left_ -= static_cast<int64_t>(o.Text.size());
        for (char c : o.Text) {
          if (match_pos_ < length && subject_[static_cast<size_t>(match_pos_)] == c) {
            ++match_pos_;
          } else {
            matched_ = false;
            break;
          }
        }
        break;
      case '?':
        if (match_pos_ < length) ++match_pos_;
        else matched_ = false;
        break;
      case 'S':
        if (match_pos_ < length &&
            o.Set.test(static_cast<unsigned char>(subject_[static_cast<size_t>(match_pos_)])))
          ++match_pos_;
        else
          matched_ = false;
        break;
      case '@': {
        const int64_t expected = o.Negate ? length - o.I1 + 1 : o.I1;
        if (match_pos_ != expected) matched_ = false;
        break;
      }
      case '!':
        Eval_Output(o);
        break;
      case '&':
        Eval_List(o.Left);
        if (matched_) Eval_List(o.Right);
        break;
      case '|': {
        const int64_t start = match_start_, pos = match_pos_;
        Eval_List(o.Left);
        if (!matched_ && valid_) {
          match_start_ = start;
          match_pos_ = pos;
          matched_ = true;
          Eval_List(o.Right);
        }
        break;
      }
      case 'R': {
        // The minimum first; a repetition that fails there fails the repeat.
        int count = 0;
        while (count < o.I1 && matched_) {
          ++count;
          Eval_List(o.Right);
        }
        // Then lazily: the continuation first, one more repetition only when it fails.
        while (matched_ && valid_) {
          const int64_t start = match_start_, pos = match_pos_;
          Eval_List(o.Left);
          if (matched_ || !valid_) break;
          if (count >= o.I2) break;
          ++count;
          matched_ = true;
          match_start_ = start;
          match_pos_ = pos;
          Eval_List(o.Right);
        }
        break;
      }
      default:
        Error(std::string("Eval_List: unknown opcode: ") + o.Code);
        return;
    }
    op = o.Next;
  }
}

void TSGrep::Eval_Output(const TSGrepOpcode& op) {
  const char directive = op.Text.empty() ? ' ' : op.Text[0];
  std::string text;
  switch (directive) {
    case 'A':
      text = Format("%lld", static_cast<long long>(match_start_));
      break;
    case 'B':
      text = Format("%lld", static_cast<long long>(match_pos_));
      break;
    case 'S':
      text = subject_.substr(static_cast<size_t>(match_start_),
                             static_cast<size_t>(match_pos_ - match_start_));
      break;
    case 'T':
      text = subject_.substr(0, static_cast<size_t>(match_pos_));
      break;
    default:
      Error(std::string("Eval_Output: invalid output directive \"") + directive + "\"");
      return;
  }
  if (on_output_) on_output_(*this, text);
}
