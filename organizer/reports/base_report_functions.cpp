// Function lookup and the parsing of function and format-function calls in tag texts.
#include "organizer/reports/base_report.h"
#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_text.h"
#include "platform/core/exception.h"
#include "platform/db/variant.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const TVqBaseFunction& BuiltIn(int id) {
  // Built-in ids count down from -1, and the row is -id - 1: id -1 is row 0, id -3 is row 2. The
  // rows of the table must therefore stand in the order of their ids.
  Assert(id <= -1 && id >= -static_cast<int>(TVQBaseFunctionIDs.size()),
         "Unknown built-in function id", "base_report");
  return TVQBaseFunctionIDs[static_cast<size_t>(-id - 1)];
}

// A number of a width:digits argument, converted the platform's way.
int32_t ArgumentNumber(const std::string& text) {
  int64_t value = 0;
  // The range check makes the cast below lossless; a number beyond 32 bits raises the same error
  // as text that is no number.
  if (!TextToInt64(text, &value) || value < INT32_MIN || value > INT32_MAX)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

}  // namespace

bool TVqBaseReport::FindFunction(const std::string& Name, int& Id) const {
  // A user-defined function hides a built-in of the same name, because the search ends here. The
  // list is given Name as passed, while the built-in search trims it and ignores case.
  if (udf_list_ != nullptr && udf_list_->Count() > 0) {
    const int index = udf_list_->IndexOf(Name);
    if (index >= 0) {
      Id = index;
      return true;
    }
  }
  const std::string name = UpperCase(Trim(Name));
  for (const TVqBaseFunction& function : TVQBaseFunctionIDs) {
    if (UpperCase(function.Name) != name) continue;
    Id = function.Id;
    return true;
  }
  // 0 is also the index of the first user-defined function, so callers have to go by the return
  // value and not by Id.
  Id = 0;
  return false;
}

// The sign of Id picks the table. An Id from zero up is an index into the current list, so it must
// come from a FindFunction call made against that same list, unchanged since.
int TVqBaseReport::FunctionArgMin(int Id) const {
  if (Id < 0) return BuiltIn(Id).ArgMin;
  Assert(udf_list_ != nullptr, "No user defined functions", "base_report");
  return udf_list_->Functions().Items(Id)->ArgMinCount();
}

int TVqBaseReport::FunctionArgMax(int Id) const {
  if (Id < 0) return BuiltIn(Id).ArgMax;
  Assert(udf_list_ != nullptr, "No user defined functions", "base_report");
  return udf_list_->Functions().Items(Id)->ArgMaxCount();
}

TVqUDFResultType TVqBaseReport::FunctionResultKind(int Id) const {
  if (Id < 0) return BuiltIn(Id).Result;
  Assert(udf_list_ != nullptr, "No user defined functions", "base_report");
  return udf_list_->Functions().Items(Id)->ResultType();
}

bool TVqBaseReport::FormatAccepts(int Id, const TVqFormatSpec& Spec) const {
  // Answered before the function's result kind is looked up, so without a format Id is not
  // examined at all.
  if (Spec.FormatId == fmtNOFORMAT) return true;
  Assert(Spec.FormatId > 0 && Spec.FormatId < static_cast<int32_t>(TVqBaseFormatIDs.size()),
         "Unknown format function id", "base_report");
  const unsigned kind = FunctionResultKind(Id);
  const uint8_t accepts = TVqBaseFormatIDs[static_cast<size_t>(Spec.FormatId)].Accepts;
  // Accepts is a bit mask with one bit for each result kind: a mask of 5 (binary 101) takes kinds
  // 0 and 2. The mask has eight bits, hence the limit on kind before the shift.
  return kind < 8 && (accepts >> kind & 1) != 0;
}

bool TVqBaseReport::ParseFunctionCall(const std::string& Text, TStringList& Args, int& Id) const {
  Args.Clear();
  std::string name;
  size_t open = 0;
  if (Text.size() > 2 && Text.front() == '(' && Text.back() == ')') {
    open = 0;  // a bracketed expression: the function with the empty name
  } else {
    // The name ends at the first "("; brackets further in belong to the arguments and are left to
    // SplitArgs. The pair "()" comes here too, with an empty name and no arguments.
    open = Text.find('(');
    if (open == std::string::npos || open + 1 == Text.size() || Text.back() != ')') return false;
    name = UpperCase(Trim(Text.substr(0, open)));
  }
  // Args is already empty at this point, so a caller that gets false does not see pieces of an
  // earlier call.
  if (!FindFunction(name, Id)) return false;
  ParseCallArguments(Text, open, Id, Args);
  return true;
}

void TVqBaseReport::ParseCallArguments(const std::string& Text, size_t Open, int Id,
                                       TStringList& Args) const {
  Assert(Open < Text.size() && Text.back() == ')', "A call ends with its bracket", "base_report");
  // Cuts off the name, its "(" and the last ")": for F(a,b) with Open 1 this takes 3 characters
  // from position 2, "a,b".
  const std::string inner = Text.substr(Open + 1, Text.size() - Open - 2);
  if (!SplitArgs(inner, Args))
    throw EIllegalFunctionUse("Brackets balance violation in function " + Windows1252ToUtf8(Text));
  if (Args.Count() < FunctionArgMin(Id))
    throw EIllegalFunctionUse("Illegal function use: " + Windows1252ToUtf8(Text) +
                              " - number of arguments is less than minimum required");
  if (Args.Count() > FunctionArgMax(Id))
    throw EIllegalFunctionUse("Illegal function use: " + Windows1252ToUtf8(Text) +
                              " - number of arguments is more than maximum allowed");
}

bool TVqBaseReport::SplitArgs(const std::string& Text, TStringList& List) const {
  List.Clear();
  // Blank text means no arguments, so F() counts 0, whereas a lone comma gives two empty pieces.
  if (Trim(Text).empty()) return true;
  // Commas split at depth 0 alone: a,(b,c),'x,y' gives the three pieces a and (b,c) and 'x,y'.
  // Quotes and inner brackets stay in their pieces, so a piece can be parsed again as a call.
  int depth = 0;
  uint8_t quote = 0;  // the opening character of the quote we are in, 0 outside
  std::string piece;
  for (const char ch : Text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (quote != 0) {
      piece += ch;
      // Which character closes depends on the one that opened, so the apostrophe in "it's" does
      // not end the double quotes. Brackets and commas inside quotes are not counted.
      if (IsQuoteClose(quote, c)) quote = 0;
      continue;
    }
    if (IsQuoteOpen(c)) {
      quote = c;
      piece += ch;
      continue;
    }
    if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      if (depth == 0) {
        List.Add(piece);
        return false;
      }
      --depth;
    } else if (ch == ',' && depth == 0) {
      List.Add(piece);
      piece.clear();
      continue;
    }
    piece += ch;
  }
  // The text ends as if a comma followed it.
  List.Add(piece);
  return depth == 0;
}

void TVqBaseReport::ParseFormatFunction(std::string& Text, TVqFormatSpec& Spec) {
  // Reset before the first return, so text that turns out to be no format call leaves the defaults
  // and nothing from an earlier tag.
  Spec = TVqFormatSpec();
  if (Text.empty()) return;
  size_t letters = 0;
  while (letters < Text.size() && IsAsciiLetter(Text[letters])) ++letters;
  // The bracket must follow the letters directly and enclose at least one character: F() has 3
  // characters and 1 letter, which leaves 2, and is not taken as a format call.
  if (letters >= Text.size() || Text[letters] != '(' || Text.back() != ')' ||
      Text.size() - letters < 3)
    return;
  const std::string name = UpperCase(Text.substr(0, letters));
  const TVqBaseFormat* format = nullptr;
  for (const TVqBaseFormat& row : TVqBaseFormatIDs)
    if (name == row.Name) format = &row;
  // An unknown name is no error here, since the text may be an ordinary function call; it goes
  // back unchanged.
  if (format == nullptr || format->Id == fmtNOFORMAT) return;

  TStringList args;
  const std::string inner = Text.substr(letters + 1, Text.size() - letters - 2);
  if (!SplitArgs(inner, args))
    throw EIllegalFunctionUse("Brackets balance violation in format function " +
                              Windows1252ToUtf8(Text));
  if (args.Count() < format->ArgMin)
    throw EIllegalFunctionUse("Illegal format function use: " + Windows1252ToUtf8(Text) +
                              " - number of arguments is less than minimum required");
  if (args.Count() > format->ArgMax)
    throw EIllegalFunctionUse("Illegal format function use: " + Windows1252ToUtf8(Text) +
                              " - number of arguments is more than maximum allowed");
  const bool has_argument = args.Count() == 2;
  const std::string argument = has_argument ? args[1] : std::string();

  int32_t a = 0;
  int32_t b = 0;
  // The argument is [width:]digits. "8:2" gives a = 8 and b = 2, while "2" gives b = 2 and leaves
  // a at 0, which below means that no width was given. Signs are refused, so neither number can be
  // negative.
  if (has_argument && (format->Style != TVqNumberStyle::None || format->Id == fmtFIMG)) {
    bool understood = !argument.empty() && argument.front() != ':' && argument.back() != ':';
    for (const char c : argument)
      if (!IsDigit(c) && c != ' ' && c != ':') understood = false;
    if (!understood)
      throw EIllegalFunctionUse("Illegal use of format function " + Windows1252ToUtf8(Text) +
                                " - cannot understand argument " + Windows1252ToUtf8(argument));
    const size_t colon = argument.find(':');
    if (colon == std::string::npos) {
      b = ArgumentNumber(Trim(argument));
    } else {
      a = ArgumentNumber(Trim(argument.substr(0, colon)));
      b = ArgumentNumber(Trim(argument.substr(colon + 1)));
    }
  }

  switch (format->Id) {
    case fmtFCUR:
      // Without an argument the number of decimals comes from the locale and not from the default
      // in Spec.
      Spec.Digits = has_argument ? b : format_settings_.CurrencyDecimals;
      if (a > 0) Spec.Width = a;
      break;
    case fmtFIMG:
      // A single number is the width here, not the digits: "120" gives 120 through b, and in
      // "120:80" the first number replaces the second.
      Spec.Width = b;
      if (a > 0) Spec.Width = a;
      break;
    // Width carries what AddString returns for the format text, not a width in characters.
    case fmtFDTM: Spec.Width = AddString(argument); break;
    case fmtFLNK:
    case fmtFBOOL:
    case fmtFRTF: break;
    default:  // the other numeric formats
      if (has_argument) Spec.Digits = b;
      if (a > 0) Spec.Width = a;
      break;
  }
  // Set after the last check that can raise, so a refused call leaves Spec without a format and
  // Text as it was.
  Spec.FormatId = format->Id;
  // The wrapped argument is the first piece: a quoted format text may hold commas too.
  Text = args[0];
}

bool TVqBaseReport::IsZeroText(const std::string& Text) {
  for (const char c : Text)
    if (IsDigit(c) && c != '0') return false;
  return true;
}

std::string TVqBaseReport::DateLiteralText(const std::string& Text) const {
  // The fields are cut at fixed places: in {2024-03-09} the year starts at 1, the month at 6 and
  // the day at 9. The length makes sure that they are all there; the separators themselves are not
  // checked.
  Assert(Text.size() >= 11, "A date literal is {yyyy-mm-dd}", "base_report");
  const int year = static_cast<int>(ArgumentNumber(Text.substr(1, 4)));
  const int month = static_cast<int>(ArgumentNumber(Text.substr(6, 2)));
  const int day = static_cast<int>(ArgumentNumber(Text.substr(9, 2)));
  return FormatDateTime("ddddd", EncodeDate(year, month, day), format_settings_);
}
