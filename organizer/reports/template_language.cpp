// The template language: what a tag text is (ClassifyTag), the value forms it is read with
// (ClassifyValue) and the check of infix expressions (CheckExpression).
//
// Tag texts are Windows-1252 bytes: letters are the ASCII letters, "_" and the bytes 192 to
// 255; quotes are those of the report (", ', `, ~ and the typographic pairs).
#include <cstring>
#include <vector>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/reports/rtf_text.h"

namespace {

bool IsAsciiDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// The parameter must be unsigned: as a signed char, the bytes from 192 up would be negative and
// accented letters would fail the test.
bool IsNameLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192 || c == '_';
}
// A space counts inside a name, so "Unit price" is one name. Callers have to deal with a trailing
// space themselves.
bool IsNameChar(uint8_t c) { return IsNameLetter(c) || IsAsciiDigit(c) || c == ' '; }

// Gives 0 past the end, which is neither digit nor name character, so the scanners can look ahead
// without checking bounds.
uint8_t At(const std::string& text, size_t i) {
  return i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// The command a tag text begins with (upper-cased), in the order the commands are tried.
int CommandKind(const std::string& upper) {
  // Only the beginning is matched, so "ENDIF,x" is still tkEndIf and gets the message for an
  // ill-formed endif. The first ")" may directly follow the bracket of SCAN, since "SCAN()" with a
  // while is legal, but "IF()" has it at index 3 and is not taken as a command.
  const size_t close = upper.find(')');
  if (upper.starts_with("SCAN(") && close != std::string::npos && close >= 5) return tkScan;
  if (upper.starts_with("SCANENTRY")) return tkScanEntry;
  if (upper.starts_with("SCANFOOTER")) return tkScanFooter;
  if (upper.starts_with("ENDSCAN")) return tkEndScan;
  if (upper.starts_with("IF(") && close != std::string::npos && close >= 4) return tkIf;
  if (upper.starts_with("ENDIF")) return tkEndIf;
  if (upper.starts_with("ELSE")) return tkElse;
  return tkNoTag;
}

// ---- infix expressions

enum class TElement { None, Value, Open, Close, Unary, Not, Arithmetic, Logical, Comparison };

// The length read from the source is returned separately, because text can differ from it: a unary
// minus is one byte there but "u-" here.
struct TParsedElement {
  TElement kind = TElement::None;
  std::string text;  // as it joins the accepted text: a unary sign is u+ or u-
};

bool OperandExpected(TElement previous) {
  // None counts as expecting an operand, so a sign at the very start is unary.
  return previous != TElement::Value && previous != TElement::Close;
}

// Whether an operator element may follow the previous element.
bool OperatorAllowedAfter(TElement previous, TElement next) {
  // Values are checked by the caller and never arrive here as next. A unary sign may not follow a
  // logical operator or another sign, so "a&&-b" is rejected, while "a*-b" passes. An empty pair
  // of brackets fails too, because Close may not follow Open.
  switch (previous) {
    case TElement::Value: return next != TElement::Not && next != TElement::Open;
    case TElement::Arithmetic:
    case TElement::Comparison: return next == TElement::Open || next == TElement::Unary;
    case TElement::Logical: return next == TElement::Not || next == TElement::Open;
    case TElement::Unary: return next == TElement::Open;
    case TElement::Not: return next == TElement::Not || next == TElement::Open;
    case TElement::Open:
      return next == TElement::Unary || next == TElement::Not || next == TElement::Open;
    case TElement::Close:
      return next != TElement::Unary && next != TElement::Not && next != TElement::Open;
    case TElement::None: return false;
  }
  return false;
}

// Reads an operator at the start of text; false when the characters there make none.
bool ReadOperator(const std::string& text, TElement previous, TParsedElement& element,
                  size_t& length) {
  // Pairs are tried before single characters. Otherwise "<=" would be read as "<" and then "=",
  // and a comparison after a comparison is refused. A single "&" or "|" matches nothing below and
  // ends in false.
  static const char* const kTwoCharacter[] = {"&&", "||", "<=", ">=", "<>", "!="};
  for (const char* op : kTwoCharacter) {
    if (!text.starts_with(op)) continue;
    element.text = op;
    element.kind = op[0] == '&' || op[0] == '|' ? TElement::Logical : TElement::Comparison;
    length = 2;
    return true;
  }
  length = 1;
  const char c = text[0];
  element.text = std::string(1, c);
  switch (c) {
    case '(': element.kind = TElement::Open; return true;
    case ')': element.kind = TElement::Close; return true;
    case '!': element.kind = TElement::Not; return true;
    case '<':
    case '>':
    case '=': element.kind = TElement::Comparison; return true;
    case '*':
    case '/':
    case '%': element.kind = TElement::Arithmetic; return true;
    case '+':
    case '-':
      // The same character is a sign or an operator depending on what stands before it: in "2-3"
      // it is arithmetic, in "2*-3" unary.
      if (OperandExpected(previous)) {
        element.kind = TElement::Unary;
        element.text = std::string("u") + c;
      } else {
        element.kind = TElement::Arithmetic;
      }
      return true;
    default: return false;
  }
}

}  // namespace

int TVqRTF::ClassifyValue(const std::string& Text, std::string& Value, std::string& Rest) const {
  // Value must not be the same object as Text, which would be emptied here before it is read.
  // Until a form matches, Value is empty and Rest is the whole text, and this is what callers see
  // with tkNoTag and tkExpression.
  Value.clear();
  Rest = Text;
  const size_t n = Text.size();
  if (n == 0 || std::strchr("):<>=*/%", Text[0]) != nullptr) return tkNoTag;
  const auto take = [&](size_t length, int kind) {
    Value = Text.substr(0, length);
    Rest = Text.substr(length);
    return kind;
  };

  // {yyyy-mm-dd}
  if (n >= 12 && Text[0] == '{' && Text[11] == '}' && Text[5] == '-' && Text[8] == '-') {
    bool digits = true;
    for (size_t i : {1, 2, 3, 4, 6, 7, 9, 10}) digits = digits && IsAsciiDigit(At(Text, i));
    if (digits) return take(12, tkDate);
  }

  // The boolean words are tried before names, which would otherwise take them as variables. Value
  // gets the upper-case spelling whatever the template used.
  const std::string upper = UpperCase(Text.substr(0, 5));
  if (upper.starts_with("TRUE")) {
    take(4, tkBoolean);
    Value = "TRUE";
    return tkBoolean;
  }
  if (upper == "FALSE") {
    take(5, tkBoolean);
    Value = "FALSE";
    return tkBoolean;
  }

  const uint8_t first = At(Text, 0);
  const char separator = FormatSettings().DecimalSeparator;
  if (first == static_cast<uint8_t>(separator) || first == '+' || first == '-' ||
      IsAsciiDigit(first)) {
    size_t i = first == '+' || first == '-' ? 1 : 0;
    bool separator_seen = false;
    for (; i < n; ++i) {
      if (IsAsciiDigit(At(Text, i))) continue;
      if (Text[i] != separator || separator_seen) break;
      separator_seen = true;
    }
    // The exponent is taken only if a sign or digit follows the "e". In "1.5e-3" the loop stops at
    // index 3, the step of 2 passes "e-", and the digits end at 6.
    const uint8_t after_e = At(Text, i + 1);
    if ((At(Text, i) == 'E' || At(Text, i) == 'e') &&
        (after_e == '+' || after_e == '-' || IsAsciiDigit(after_e))) {
      i += 2;
      while (IsAsciiDigit(At(Text, i))) ++i;
    }
    // The last character taken must be a digit, so "5." and "1e+" are no numbers, and a lone sign
    // falls through to tkExpression at the end.
    if (i > 0 && IsAsciiDigit(At(Text, i - 1))) return take(i, tkNumber);
  }

  if (IsQuoteOpen(first) && n > 1) {
    // The value runs to the first closing quote and includes both quotes. An unclosed quote
    // matches no later form and ends as tkNoTag.
    for (size_t i = 1; i < n; ++i)
      if (IsQuoteClose(first, At(Text, i))) return take(i + 1, tkString);
  }

  if (IsNameLetter(first)) {
    size_t i = 1;
    while (i < n && IsNameChar(At(Text, i))) ++i;
    // The loop has swallowed trailing spaces as part of the name, so "A *2" is refused here
    // instead of giving the name "A". Callers trim the end of the text, but not spaces before an
    // operator.
    if (Text[i - 1] == ' ') return tkNoTag;
    const uint8_t next = At(Text, i);
    if (next == '(') {
      // A call: up to the matching bracket, brackets inside quotes not counted.
      int depth = 0;
      uint8_t quote = 0;
      // Returns at the bracket that brings depth back to 0: in "F(a,')')" the quoted one is
      // skipped and all 8 characters are taken. If the bracket is never closed, control falls to
      // the variable case below, with Rest starting at "(".
      for (size_t k = i; k < n; ++k) {
        const uint8_t c = At(Text, k);
        if (quote != 0) {
          if (IsQuoteClose(quote, c)) quote = 0;
        } else if (IsQuoteOpen(c)) {
          quote = c;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')' && --depth == 0) {
          return take(k + 1, tkCall);
        }
      }
    } else if (next == ':' || next == '.') {
      const int kind = next == ':' || (Options() & eoDotAsColon) != 0 ? tkField : tkDotField;
      size_t end = i + 1;
      if (At(Text, end) == '(') {
        // A field can also be given by number, as in "Contacts:(2)". If the digits or the closing
        // bracket are missing, end stays at i + 1 and the name alone is returned as a variable.
        size_t k = end + 1;
        while (IsAsciiDigit(At(Text, k))) ++k;
        if (k > end + 1 && At(Text, k) == ')') end = k + 1;
      } else {
        while (end < n && IsNameChar(At(Text, end))) ++end;
        if (end > i + 1 && Text[end - 1] == ' ') return tkNoTag;
      }
      if (end > i + 1) {
        take(end, kind);
        // Writes the separator that matches the kind, so with eoDotAsColon "A.X" comes out as
        // "A:X" and later code sees a single spelling.
        Value[i] = kind == tkField ? ':' : '.';
        return kind;
      }
    }
    return take(i, tkVariable);
  }

  if (first == '(' || first == '+' || first == '-') return tkExpression;
  return tkNoTag;
}

int TVqRTF::ClassifyTag(std::string& TagText, TVqFormatSpec& Spec) {
  Spec = TVqFormatSpec();
  // Commands go first because texts such as "ELSE" or "IF(a)" would also pass as a variable or a
  // call.
  const int command = CommandKind(UpperCase(TagText));
  if (command != tkNoTag) return command;
  // Works on a copy: TagText is replaced only when the tag is a single value. For commands,
  // expressions and plain text the caller gets it back unchanged.
  std::string text = TagText;
  ParseFormatFunction(text, Spec);
  text = Trim(text);
  std::string value;
  std::string rest;
  const int kind = ClassifyValue(text, value, rest);
  if (kind == tkNoTag || kind == tkExpression) return kind;
  // A value followed by anything but spaces is only the first operand: "A:X*2" gives the field A:X
  // with "*2" left, hence an expression.
  if (!Trim(rest).empty()) return tkExpression;
  TagText = value;
  return kind;
}

void TVqRTF::CheckExpression(const std::string& TagText) const {
  const std::string expression = Windows1252ToUtf8(TagText);
  std::string so_far;
  // Throws in every case, so the code after a call to it runs only when the check passed.
  const auto fail = [&](const std::string& detail) {
    throw EIllegalFunctionUse("Cannot process an expression: " + expression + detail);
  };
  TElement previous = TElement::None;
  int depth = 0;
  int operands = 0;
  int operators = 0;  // other than brackets
  std::string operand;
  std::string rest = Trim(TagText);
  // Each round accepts one element of at least one byte and cuts it off, so the loop ends. A call
  // is a single value here, and its arguments are not looked into.
  while (!rest.empty()) {
    TParsedElement element;
    size_t length = 0;
    if (std::strchr("!%&()*+-/<=>|", rest[0]) != nullptr) {
      if (!ReadOperator(rest, previous, element, length)) fail(" - error after " + so_far);
    } else {
      std::string value;
      std::string after;
      const int kind = ClassifyValue(rest, value, after);
      if (kind == tkNoTag || kind == tkExpression) {
        if (previous == TElement::None) fail(std::string());
        fail(" - error after " + so_far);
      }
      element.kind = TElement::Value;
      element.text = Windows1252ToUtf8(value);
      // Measured on the source bytes, since element.text is UTF-8 by now and longer wherever the
      // value has an accented letter.
      length = rest.size() - after.size();
    }
    const bool is_value = element.kind == TElement::Value;
    if (previous == TElement::None) {
      if (!is_value && element.kind != TElement::Unary && element.kind != TElement::Not &&
          element.kind != TElement::Open)
        fail(std::string());
    } else if (is_value) {
      if (previous == TElement::Value || previous == TElement::Close)
        fail(" - error after " + so_far + " - operation expected");
    } else if (!OperatorAllowedAfter(previous, element.kind)) {
      fail(" - error after " + so_far + " - \"" + element.text + "\" not expected");
    }
    if (element.kind == TElement::Open) ++depth;
    // Checked at each closing bracket, because a final count alone would let ")" before "(" cancel
    // out.
    if (element.kind == TElement::Close && --depth < 0)
      fail(" - number of \")\" is more than number of \"(\" brackets");
    if (is_value) {
      ++operands;
      operand = element.text;
    } else if (element.kind != TElement::Open && element.kind != TElement::Close) {
      ++operators;
    }
    so_far += element.text;
    previous = element.kind;
    rest = Trim(rest.substr(length));
  }
  if (previous == TElement::None) fail(std::string());
  // An empty text is already reported above. This one catches a trailing operator or open bracket,
  // as in "A:X*", and comes before the depth check, so "(A:X*" is reported as an unexpected end.
  if (previous != TElement::Value && previous != TElement::Close)
    throw EIllegalFunctionUse("Unexpected end of expression: " + expression);
  if (depth > 0) fail(" - \")\" expected");
  // Catches a lone value in brackets such as "(A:X)". A sign counts as an operator, so "(-5)"
  // passes, and with one operand the variable holds exactly the value to name in the message.
  if (operands == 1 && operators == 0)
    throw EIllegalFunctionUse("Operation or function name missed in expression: " + expression +
                              ", operand: " + operand);
}
