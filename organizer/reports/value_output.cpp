// Value output: what a report prints in place of a value tag, by the format function that
// wrapped it: escaped text, a formatted number, date-time or boolean, a hyperlink field or an
// embedded RTF fragment. Pictures are in picture_output.cpp. Every value is followed by the
// tag's markup, so the formatting the author put inside the tag goes on after it.
#include <array>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/report_variable.h"
#include "organizer/reports/rtf_fragment.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/reports/rtf_text.h"
#include "platform/core/locale_format.h"
#include "platform/db/field.h"

namespace {

// The range check comes before the table lookup, so an id outside the table, such as 42, is
// reported as its number.
[[noreturn]] void UnknownFormat(int32_t format_id) {
  const bool known = format_id >= 0 && format_id < static_cast<int32_t>(TVqBaseFormatIDs.size());
  throw EIllegalFunctionUse(
      "Unknown format function " +
      (known ? std::string(TVqBaseFormatIDs[static_cast<size_t>(format_id)].Name)
             : std::to_string(format_id)));
}

TFloatFormat FloatStyle(TVqNumberStyle style) {
  switch (style) {
    case TVqNumberStyle::Exponent: return TFloatFormat::ffExponent;
    case TVqNumberStyle::Number: return TFloatFormat::ffNumber;
    case TVqNumberStyle::Currency: return TFloatFormat::ffCurrency;
    default: return TFloatFormat::ffFixed;
  }
}

std::string TrimRight(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

// The comment every document's information group carries, kept scrambled in the program.
constexpr char kScrambleKey = 0x5A;
constexpr char kComment[] = "{\\comment Written by the Kestrum report engine}";
// The size leaves out the literal's closing zero, so InfoComment gets back just the text. XOR with
// the same key both scrambles and restores.
constexpr std::array<char, sizeof kComment - 1> Scramble(const char* text) {
  std::array<char, sizeof kComment - 1> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(text[i] ^ kScrambleKey);
  return out;
}
constexpr std::array<char, sizeof kComment - 1> kScrambledComment = Scramble(kComment);

std::string InfoComment() {
  std::string text(kScrambledComment.begin(), kScrambledComment.end());
  for (char& c : text) c = static_cast<char>(c ^ kScrambleKey);
  return text;
}

}  // namespace

// The closing space ends the control word and is not printed. Without it the value "8=" would run
// into the number and read as \lang08.
std::string TVqRTF::LangPrefix() const { return "\\lang" + std::to_string(Lang()) + " "; }

// Pictures, links and RTF fragments write their own output and return; the other formats only turn
// the value into plain text, which the last line escapes once. Markup is already RTF and goes out
// unescaped.
void TVqRTF::WriteTextValue(const std::string& Text, const TVqFormatSpec& Spec,
                            const std::string& Markup) {
  std::string text = Text;
  switch (Spec.FormatId) {
    case fmtNOFORMAT: break;
    case fmtFIMG: WritePictureFile(Text, Spec, Markup); return;
    case fmtFLNK: WriteHyperlink(Text, Markup); return;
    case fmtFDTM: text = FormatDateTimeText(Text, Spec); break;
    case fmtFBOOL: text = BooleanText(Text); break;
    case fmtFRTF:
      WriteRtfText(*this, *CurrentOut(), Text);
      WriteOut(Markup);
      return;
    default:
      if (!IsNumericFormat(Spec.FormatId)) UnknownFormat(Spec.FormatId);
      FormatNumberText(text, Spec);
      break;
  }
  WriteOut(LangPrefix() + EncodeRtfText(text) + Markup);
}

// Rewrites Text in place. Blank text and text that does not read as a number, such as "twelve",
// stay as they are instead of raising an error.
void TVqRTF::FormatNumberText(std::string& Text, const TVqFormatSpec& Spec) const {
  if (Trim(Text).empty() || !IsNumericFormat(Spec.FormatId)) return;
  double value = 0;
  if (!ReadReportNumber(Text, value, FormatSettings())) return;
  const TVqBaseFormat& format = TVqBaseFormatIDs[static_cast<size_t>(Spec.FormatId)];
  std::string result =
      Trim(FloatToStrF(value, FloatStyle(format.Style), Spec.Width, Spec.Digits, FormatSettings()));
  // The test is on the rounded text, not on the value: with two digits 0.001 has become 0.00 and
  // is cleared, while 0.01 stays.
  if (IsZeroText(result) && (Options() & eoNumericFormatClearZero) != 0) {
    Text.clear();
    return;
  }
  if (format.Marks) {
    // 1234.50 becomes 1234-50, 12.00 becomes 12=.
    const size_t separator = result.find(FormatSettings().DecimalSeparator);
    // There is no separator when the format asks for no decimals: 12 with zero digits is "12" and
    // becomes "12=".
    if (separator == std::string::npos) {
      result += WholeMark();
    } else {
      result[separator] = FractionMark();
      const std::string fraction = result.substr(separator + 1);
      double rest = 0;
      // The fraction is read as a number of its own: "00" gives 0, so mark and zeros are cut and
      // 12-00 becomes 12=, while "50" keeps 1234-50.
      if (!fraction.empty() && TryStrToFloat(fraction, rest, FormatSettings()) && rest == 0)
        result = result.substr(0, separator) + WholeMark();
    }
  }
  Text = result;
}

// For a date format Spec.Width is what GetString needs to find the format argument, not a width. A
// quoted argument is the format itself; any other names a report variable whose text is the
// format.
std::string TVqRTF::DateTimeFormatText(const TVqFormatSpec& Spec) {
  const std::string format = Trim(GetString(Spec.Width));
  if (format.empty()) return format;
  if (IsQuotedLiteral(format)) return Windows1252ToUtf8(format.substr(1, format.size() - 2));
  return VariableByName(Windows1252ToUtf8(format))->AsString();
}

std::string TVqRTF::FormatDateTimeText(const std::string& Text, const TVqFormatSpec& Spec) {
  const std::string format = DateTimeFormatText(Spec);
  TDateTime value = 0;
  if (!TryStrToDateTime(Text, value, FormatSettings()))
    throw EConvertError("'" + Text + "' is not a valid date and time");
  return FormatDateTime(format, value, FormatSettings());
}

// The report's own true text has to match exactly, "true" matches in any case, and everything else
// gives the false text.
std::string TVqRTF::BooleanText(const std::string& Text) const {
  return Text == TrueValue() || UpperCase(Text) == "TRUE" ? TrueValue() : FalseValue();
}

std::string TVqRTF::FieldValueText(TField& Field, const TVqFormatSpec& Spec) {
  switch (Field.DataType()) {
    // Booleans ignore the format, so even a numeric one prints the true or false text.
    case ftBoolean: return Field.AsBoolean() ? TrueValue() : FalseValue();
    case ftDate:
    case ftDateTime: {
      if (Field.IsNull()) return std::string();
      if (Spec.FormatId == fmtFDTM)
        return FormatDateTime(DateTimeFormatText(Spec), Field.AsDateTime(), FormatSettings());
      // The field's text in the locale's forms, of which only the date of a date-and-time is
      // printed.
      const std::string text =
          FormatDateTime(Field.DataType() == ftDate ? FormatSettings().ShortDateFormat : "c",
                         Field.AsDateTime(), FormatSettings());
      const size_t space = text.find(' ');
      // The cut needs the space at index 8 or later: "7/4/2031 10:30:00" has it at 8 and loses its
      // time, while "4 Jul 2031", with a space at 1, is kept whole.
      return space != std::string::npos && space >= 8 ? text.substr(0, space) : text;
    }
    default: break;
  }
  // A number with a fraction is written with the locale's decimal separator, as the numeric
  // formats read it.
  const bool fraction = Field.DataType() == ftFloat || Field.DataType() == ftCurrency;
  std::string text = fraction && !Field.IsNull()
                         ? FloatToStrF(Field.AsFloat(), TFloatFormat::ffGeneral, 15, 0, FormatSettings())
                         : TrimRight(Field.AsString());
  switch (Spec.FormatId) {
    case fmtNOFORMAT: return text;
    case fmtFDTM: return FormatDateTimeText(text, Spec);
    case fmtFBOOL: return BooleanText(text);
    default:
      if (!IsNumericFormat(Spec.FormatId)) UnknownFormat(Spec.FormatId);
      FormatNumberText(text, Spec);
      return text;
  }
}

void TVqRTF::WriteFieldValue(TField& Field, const TVqFormatSpec& Spec, const std::string& Markup) {
  if (Spec.FormatId == fmtFIMG || Field.DataType() == ftGraphic) {
    TVqFormatSpec picture = Spec;
    if (picture.FormatId != fmtFIMG) {
      picture.FormatId = fmtFIMG;
      // A picture's Width is the index given to OnImageFormat, so a width left from another format
      // must not get through.
      picture.Width = 0;
    }
    WriteBlobPicture(Field, picture, Markup);
    return;
  }
  switch (Spec.FormatId) {
    case fmtFLNK: WriteHyperlink(Field.AsString(), Markup); return;
    case fmtFRTF:
      WriteRtfText(*this, *CurrentOut(), Field.AsString());
      WriteOut(Markup);
      return;
    default: WriteOut(LangPrefix() + EncodeRtfText(FieldValueText(Field, Spec)) + Markup);
  }
}

// Only the first bar splits, so later ones belong to the caption. "x|y" shows y and links to x,
// "x|" and "x" show the address, and "|y" leaves both parts empty.
void TVqRTF::WriteHyperlink(const std::string& Text, const std::string& Markup) {
  std::string address;
  std::string caption;
  const size_t bar = Text.find('|');
  if (bar == std::string::npos) {
    address = Text;
  } else if (bar > 0) {
    address = Text.substr(0, bar);
    caption = Text.substr(bar + 1);
  }
  if (caption.empty()) caption = address;
  // The address stays inside its quotes: a quote or backslash in it is written as its
  // percent escape.
  std::string target;
  for (const char c : address) {
    if (c == '"')
      target += "%22";
    else if (c == '\\')
      target += "%5C";
    else
      target += c;
  }
  const std::string lang = std::to_string(Lang());
  // The caption shows the address as it was given; only the target carries the percent escapes.
  // They are put in before the RTF escaping, which would otherwise double a backslash first.
  WriteOut("{\\field{\\*\\fldinst {\\lang" + lang + " HYPERLINK \"" + EncodeRtfText(target) +
           "\" }}{\\fldrslt \\lang" + lang + " " + EncodeRtfText(caption) + "}}" + Markup);
}

// The entries of InfoList go out unescaped, so each must already be a complete RTF group, such as
// {\title T}.
void TVqRTF::WriteInfoGroup() {
  WriteOut("{\\info");
  for (int i = 0; i < InfoList().Count(); ++i) WriteOut(InfoList()[i]);
  WriteOut(InfoComment());
  WriteOut("}");
}
