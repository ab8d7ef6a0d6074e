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
//   %n %a %x %w  one digit, letter a-z/A-Z, letter or digit, blank/control character ("-"
//                after % negates); %N %A %X %W repeat it any number of times
//   *            any number of any characters
//   {min:max}    the next element min to max times ({n} exactly n, {n:} at least n)
//   @n @-n       the position is n from the start, or n from the end (@-1 = at the end)
//   a&b  a|b     a then b, a or else b; each joins the one element on either side, from
//                left to right without precedence
//   ( )          makes one element of a sequence
//   !A !B !S !T  reports the match start, position, matched text or text up to here to
//                OnOutput
//
// Patterns and subjects are UTF-8 and are matched character by character: "?" and a set
// take one character, positions and offsets count characters. A byte that is not part of
// well-formed UTF-8 counts as one character of its own. Errors are reported through OnError
// as "(error) " + message; after one the matcher finds nothing until a new pattern is set.
// Only the pattern can be in error: every subject is searched to its end.
//
// A search takes time bounded by the pattern's size times the subject's length (times the
// minimum count of a repeat whose element is more than one character): the evaluator
// remembers, per subject, where each part of the pattern ends from each position, and where
// each repeat's continuation first succeeds. So "*SMITH*", "%A%Ab" or "[a-z]*x" run in time
// linear in the subject. Output directives report when the evaluator reaches them; a part
// already evaluated from a position is answered from memory without reporting again.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/string_list.h"

// One opcode of a compiled pattern. Links are indexes into the matcher's list; -1 is none,
// -2 marks an opcode removed by grouping.
struct TSGrepOpcode {
  char Code = ' ';       // opcode letter, see the .cpp
  bool Negate = false;   // negated set, or position counted from the end
  bool Valid = true;     // false for parentheses removed by grouping
  bool Visited = false;  // mark of the linking passes
  // Literal text, set members (a range of more than 256 as its ends around "-"), or output
  // directive letter; UTF-8.
  std::string Text;
  int I1 = 0;            // position (@), minimum count (R), owning opcode (t)
  int I2 = 0;            // maximum count (R)
  int Index = 0;         // own index in the list
  int Next = -1, Prev = -1, Left = -1, Right = -1;
  std::u32string Chars;                               // the characters of a literal (L)
  std::vector<std::pair<char32_t, char32_t>> Ranges;  // the members of a set (S), as ranges
  std::bitset<256> Set;  // the set's members below 256, built by the compile step
};

class TSGrep {
 public:
  using TErrorEvent = std::function<void(TSGrep& sender, const std::string& message)>;
  using TOutputEvent = std::function<void(TSGrep& sender, const std::string& text)>;

  static constexpr int kMaxRepeat = 32767;  // repeat count of "*" and %N, %A, %X, %W
  static constexpr int kMaxNesting = 1000;  // deepest nesting of groups, operators, repeats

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
  // Offset (in characters) where the next search begins.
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
  // Offset of the match (or of the next attempt) and the offset just past it, in characters.
  int64_t MatchStart() const { return match_start_; }
  int64_t MatchPos() const { return match_pos_; }
  const std::string& MatchText() const { return match_text_; }
  const std::vector<TSGrepOpcode>& Ops() const { return ops_; }
  // The evaluation steps (opcodes and repetitions evaluated) since the subject was set: a
  // measure of the work a search took.
  int64_t Steps() const { return steps_; }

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
  // First and last character of a range; a single character is a range of one.
  using TRanges = std::vector<std::pair<char32_t, char32_t>>;
  // Reads from open to close; "-" after open negates when allowed, "a-z" ranges when
  // allowed (a range whose end comes before its start holds nothing); backslash escapes are
  // decoded. Returns the characters read.
  TRanges Parse_Quote(char32_t open, char32_t close, bool allow_negate, bool allow_ranges,
                      bool* negate);
  char32_t Parse_Slash();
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
  // Evaluates the chain from op at subject position pos: the position where it ends, or -1
  // when it fails (also after an error).
  int64_t Eval_List(int op, int64_t pos);
  void Eval_Output(const TSGrepOpcode& op, int64_t pos);

  // Reports "(error) " + message and invalidates the pattern.
  void Error(const std::string& message);

  std::vector<TSGrepOpcode>& MutableOps() { return ops_; }
  int64_t ParsePos() const { return parse_pos_; }
  void SetParsePos(int64_t pos) { parse_pos_ = pos; }

 private:
  // What the evaluator remembers of one chain or repeat for the current subject; each vector
  // has one entry per subject position (and one for the end), filled on first use.
  struct TMemo {
    std::vector<int32_t> end;    // chain: where it ends from a position; -1 fails, -2 unknown
    std::vector<int32_t> first;  // repeat: where its continuation first succeeds; -1 never
    std::vector<int32_t> steps;  // repeat: repetitions up to that success
    std::vector<int32_t> run;    // repeat of one character: how many follow in a row
  };

  int Append(char code);
  void AppendRepeat(int min, int max);
  void Link(int from, int to);
  void Remove(int op);
  // Appends head, links head -> first .. last -> a new t owned by owner; returns head.
  int MakeChain(char head_code, int first, int last, int owner);
  bool IsElement(int op) const;
  bool AtEnd() const { return parse_pos_ > static_cast<int64_t>(pattern_chars_.size()); }
  char32_t Current() const { return pattern_chars_[static_cast<size_t>(parse_pos_ - 1)]; }
  void ClearMarks();
  // Builds the sets' character tables and finds the repeats of one character.
  void BuildOperands();
  void MarkRepeatedChains();

  int64_t Length() const { return static_cast<int64_t>(chars_.size()); }
  // One character at pos against a one-character opcode (?, S, or L of one character).
  bool CharMatches(const TSGrepOpcode& op, int64_t pos) const;
  // A chain whose result is remembered: Eval_List through the chain memo.
  int64_t EvalChain(int head, int64_t pos);
  // The repeat at op from pos, with its continuation: where it ends, or -1.
  int64_t EvalRepeat(const TSGrepOpcode& op, int64_t pos);
  // The position after count repetitions of the repeat's element from pos, or -1.
  int64_t RepeatMinimum(const TSGrepOpcode& op, int64_t pos, int count);
  // Where the repeat's continuation first succeeds walking on from pos by repetitions, and
  // after how many; -1 when it never does.
  std::pair<int64_t, int64_t> FirstContinuation(const TSGrepOpcode& op, int64_t pos);
  // The position after one repetition from pos, or -1 (also for one that consumes nothing).
  int64_t RepeatStep(const TSGrepOpcode& op, int64_t pos);
  std::string SubjectText(int64_t from, int64_t to) const;

  std::string pattern_;
  std::u32string pattern_chars_;
  int64_t parse_pos_ = 0;  // 1-based position in pattern_chars_
  bool compiled_ = false;
  bool valid_ = false;
  std::string subject_;
  std::u32string chars_;           // the subject's characters
  std::vector<size_t> offsets_;    // byte offset of each character, and of the end
  int64_t match_start_ = 0;
  int64_t match_pos_ = 0;
  bool matched_ = false;
  std::string match_text_;
  int64_t steps_ = 0;
  std::vector<bool> remembered_;   // per opcode: a chain head whose results are kept
  std::vector<int> single_element_;  // per repeat: its element when one character, else -1
  std::vector<TMemo> memo_;        // per opcode, for the current subject
  TErrorEvent on_error_;
  TOutputEvent on_output_;
  std::vector<TSGrepOpcode> ops_;
};
