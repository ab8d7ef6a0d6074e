// TSGrep: the organizer's own text pattern matcher, used by the contact search. A pattern in
// a small operator language is parsed into a list of opcodes, the list is linked into a tree
// (groups, then the two-sided operators & and |, then repeats), and a subject text is
// searched for the leftmost match. Repeats are lazy, alternatives never backtrack once one
// side matched.
//
// Pattern language, element by element (blanks and control characters between elements
// are skipped):
//   c            any other character stands for itself
//   "text"       a literal text; backslash escapes inside
//   \c           an escape: \n \r \t \f, \x41 (hex), \65 (decimal), \0101 (octal), else c
//   ?            any one character
//   [set] [-set] a character in (or, with "-", not in) the set; ranges as a-z
//   %n %a %x %w  one digit, letter, letter or digit, blank/control character ("-" after %
//                negates); the upper-case letters %N %A %X %W repeat it any number of times
//   *            any number of any characters
//   {min:max}    the next element min to max times ({n} exactly n, {n:} at least n)
//   @n @-n       the position is n from the start, or n from the end (@-1 = at the end)
//   a&b  a|b     a then b, a or else b; each joins the one element on either side, from
//                left to right without precedence
//   ( )          makes one element of a sequence
//   !A !B !S !T  reports the match start, position, matched text or text up to here to
//                OnOutput
//
// Subjects and patterns are byte strings (UTF-8 text is matched byte by byte). Errors are
// reported through OnError as "(error) " + message; after one the matcher finds nothing
// until a new pattern is set. No pattern or subject can make it loop without end or recurse
// without bound: nesting deeper than kMaxNesting and searches longer than the step budget
// are errors too.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/string_list.h"

// One opcode of a compiled pattern. Links are indexes into the matcher's list; -1 is none,
// -2 marks an opcode removed by grouping.
struct TSGrepOpcode {
  char Code = ' ';       // opcode letter, see the .cpp
  bool Negate = false;   // negated set, or position counted from the end
  bool Valid = true;     // false for parentheses removed by grouping
  bool Visited = false;  // mark of the linking passes
  std::string Text;      // literal text, set members, or output directive letter
  int I1 = 0;            // position (@), minimum count (R), owning opcode (t)
  int I2 = 0;            // maximum count (R)
  int Index = 0;         // own index in the list
  int Next = -1, Prev = -1, Left = -1, Right = -1;
  std::bitset<256> Set;  // members of a set opcode (S), built by the compile step
};

class TSGrep {
 public:
  using TErrorEvent = std::function<void(TSGrep& sender, const std::string& message)>;
  using TOutputEvent = std::function<void(TSGrep& sender, const std::string& text)>;

  static constexpr int kMaxRepeat = 32767;  // largest repeat factor
  static constexpr int kMaxNesting = 1000;  // deepest nesting of groups, operators, repeats
  // A search may evaluate kBaseSteps + kStepsPerByte x subject length opcodes and characters.
  static constexpr int64_t kBaseSteps = 4000000;
  static constexpr int64_t kStepsPerByte = 64;

  // An empty matcher: no pattern, not valid, so it matches nothing until SetPattern.
  TSGrep() = default;
  TSGrep(const TSGrep&) = delete;
  TSGrep& operator=(const TSGrep&) = delete;

  // Clears everything but the callbacks and stores a new, not yet compiled pattern.
  void SetPattern(const std::string& pattern);
  const std::string& Pattern() const { return pattern_; }
  // Stores the subject and starts the next search at its beginning.
  void SetSubject(const std::string& subject);
  const std::string& Subject() const { return subject_; }
  // Offset where the next search begins.
  void SetStart(int64_t start) { match_start_ = start; }
  void SetOnError(TErrorEvent on_error) { on_error_ = std::move(on_error); }
  void SetOnOutput(TOutputEvent on_output) { on_output_ = std::move(on_output); }

  // Searches subject from its start, compiling the pattern first when needed (a pattern is
  // compiled once and reused for later subjects). Returns the match offset or -1.
  int64_t MatchFirst(const std::string& subject);
  // Searches on from one character past the end of the last match. Returns offset or -1.
  int64_t MatchNext();
  // Sets pattern and subject, compiles and searches. True when the subject matched.
  bool Execute(const std::string& pattern, const std::string& subject);
  // Frees the opcodes and empties pattern, subject and match; keeps the callbacks.
  void Clear();
  // Appends one line per opcode:
  //   valid index)code negate [prev,next,left,right] I1= I2= S="text"
  void Dump_OpList(TStringList& lines) const;

  bool Compiled() const { return compiled_; }
  bool Valid() const { return valid_; }
  bool Matched() const { return matched_; }
  // Offset of the match (or of the next attempt) and the offset just past it.
  int64_t MatchStart() const { return match_start_; }
  int64_t MatchPos() const { return match_pos_; }
  const std::string& MatchText() const { return match_text_; }
  const std::vector<TSGrepOpcode>& Ops() const { return ops_; }

 protected:
  // A number read from the pattern: its value (capped, so it never overflows), whether a
  // minus sign came first, and the low 8 bits of the number as written.
  struct TNumber {
    int64_t value = 0;
    bool negative = false;
    uint8_t low_byte = 0;
  };

  // Parsing: builds the opcode list H ... T from the pattern.
  void Parse_Begin();
  void Parse_Opcode();
  // Reads from open to close; "-" after open negates when allowed, "a-z" ranges when
  // allowed; backslash escapes are decoded. Returns the characters read.
  std::string Parse_Quote(char open, char close, bool allow_negate, bool allow_ranges,
                          bool* negate);
  char Parse_Slash();
  TNumber Parse_Number(int radix);
  void Parse_SpecialSpan();
  void Parse_Repeat();

  // Compiling: chains the list, then the three linking passes and the nesting check.
  void Compile();
  void Sort_SubExpr();
  void Sort_Branches();
  void Sort_Repeat();
  void Check_Nesting();

  void Search();
  void Eval_List(int op);
  void Eval_Output(const TSGrepOpcode& op);

  // Reports "(error) " + message and invalidates the pattern.
  void Error(const std::string& message);

  std::vector<TSGrepOpcode>& MutableOps() { return ops_; }
  int64_t ParsePos() const { return parse_pos_; }
  void SetParsePos(int64_t pos) { parse_pos_ = pos; }

 private:
  int Append(char code);
  void AppendRepeat(int min, int max);
  void Link(int from, int to);
  void Remove(int op);
  // Appends head, links head -> first .. last -> a new t owned by owner; returns head.
  int MakeChain(char head_code, int first, int last, int owner);
  bool IsElement(int op) const;
  bool AtEnd() const { return parse_pos_ > static_cast<int64_t>(pattern_.size()); }
  char Current() const { return pattern_[parse_pos_ - 1]; }
  void ClearMarks();

  std::string pattern_;
  int64_t parse_pos_ = 0;  // 1-based position in pattern_
  bool compiled_ = false;
  bool valid_ = false;
  std::string subject_;
  int64_t match_start_ = 0;
  int64_t match_pos_ = 0;
  bool matched_ = false;
  std::string match_text_;
  int64_t steps_left_ = 0;  // step budget of the running search
  TErrorEvent on_error_;
  TOutputEvent on_output_;
  std::vector<TSGrepOpcode> ops_;
};
