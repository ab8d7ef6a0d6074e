// The template language: tag kinds, value forms and the infix-expression check.
#include <gtest/gtest.h>

#include <string>

#include "organizer/reports/rtf_report_test_util.h"

namespace {

// Checks how a tag's text is sorted into a kind and how infix expressions are accepted or refused.
// Classify runs ClassifyTag on a new report and gathers kind, rewritten text and format spec in
// one Classified. The other tests call ClassifyValue, which splits one value off the front of a
// text, and CheckExpression, whose failures are compared as message text. Most cases sit in
// tables, and each check prints its input so that a failing row can be found.
struct Classified {
  int kind;
  // Goes in as the raw tag and comes back as ClassifyTag leaves it: "false" returns as "FALSE",
  // and "FNUM(A:X,10:2)" is reduced to "A:X".
  std::string text;
  TVqFormatSpec spec;
};

// The default options include eoDotAsColon, under which "A.Name" comes back as "A:Name"; pass
// eoGraphicsBinary alone to see dot fields untouched.
Classified Classify(const std::string& text, TVqRTFOptions options = eoGraphicsBinary | eoDotAsColon) {
  TTestRTF report;
  report.SetOptions(options);
  // The text must be seeded with the tag before the call, because ClassifyTag reads and rewrites
  // the same string.
  Classified result{0, text, TVqFormatSpec()};
  result.kind = report.ClassifyTag(result.text, result.spec);
  return result;
}

}  // namespace

// Near misses mark the borders between kinds. "EndScanned" is still tkEndScan because a prefix is
// enough, yet "SCANX" is a plain variable; "IF(A:X)" is a command, while "IF()" with nothing
// inside is a call.
TEST(TemplateLanguage, ClassifyTag) {
  const TVqFormatSpec none;
  const struct {
    const char* tag;
    int kind;
    const char* text;  // the tag text afterwards
    // Parts left out of a format function take defaults: "FIMG(A:Pic,3)" expects 3 and 2, and
    // "FBOOL(TRUE)" expects 18 and 2.
    TVqFormatSpec spec;
  } cases[] = {
      // Commands, tested on prefixes in this order.
      {"SCAN(A)", tkScan, "SCAN(A)", none},
      {"SCAN()", tkScan, "SCAN()", none},
      {"scan(co),page", tkScan, "scan(co),page", none},
      {"SCANENTRY", tkScanEntry, "SCANENTRY", none},
      {"ScanFooter,SUM(A:X,T)", tkScanFooter, "ScanFooter,SUM(A:X,T)", none},
      {"ENDSCAN", tkEndScan, "ENDSCAN", none},
      {"EndScanned", tkEndScan, "EndScanned", none},
      {"IF(A:X)", tkIf, "IF(A:X)", none},
      {"ENDIF", tkEndIf, "ENDIF", none},
      {"EndIfNow", tkEndIf, "EndIfNow", none},
      {"ELSE", tkElse, "ELSE", none},
      {"Elsewhere", tkElse, "Elsewhere", none},
      // Values.
      {"Total", tkVariable, "Total", none},
      {"Net Total", tkVariable, "Net Total", none},
      {"Caf\xE9_2", tkVariable, "Caf\xE9_2", none},
      {"SCANX", tkVariable, "SCANX", none},
      {"123", tkNumber, "123", none},
      {"-1.5e3", tkNumber, "-1.5e3", none},
      {".5", tkNumber, ".5", none},
      {"'a,b'", tkString, "'a,b'", none},
      {"\x93x\x94", tkString, "\x93x\x94", none},
      {"TRUE", tkBoolean, "TRUE", none},
      {"false", tkBoolean, "FALSE", none},
      {"{2031-07-04}", tkDate, "{2031-07-04}", none},
      {"A.Name", tkField, "A:Name", none},
      {"A:First Name", tkField, "A:First Name", none},
      {"A:(0)", tkField, "A:(0)", none},
      {"CO.(12)", tkField, "CO:(12)", none},
      {"Reserved_GTN(A:X,5)", tkCall, "Reserved_GTN(A:X,5)", none},
      {"IF()", tkCall, "IF()", none},
      // Format functions around values.
      {"FNUM(A:X,10:2)", tkField, "A:X", {fmtFNUM, 10, 2}},
      {"FIMG(A:Pic,3)", tkField, "A:Pic", {fmtFIMG, 3, 2}},
      {"FBOOL(TRUE)", tkBoolean, "TRUE", {fmtFBOOL, 18, 2}},
      {"FNUM(Reserved_GTN(A:X,5))", tkCall, "Reserved_GTN(A:X,5)", {fmtFNUM, 18, 2}},
      {"NOFORMAT(x)", tkCall, "NOFORMAT(x)", none},
      // Infix expressions and what is no tag.
      {"A:X*2", tkExpression, "A:X*2", none},
      {"(5)", tkExpression, "(5)", none},
      {"+", tkExpression, "+", none},
      {"TRUEX", tkExpression, "TRUEX", none},
      {"Total)", tkExpression, "Total)", none},
      {"A:()", tkExpression, "A:()", none},
      {"5.", tkNoTag, "5.", none},
      {"1E+", tkNoTag, "1E+", none},
      {"'abc", tkNoTag, "'abc", none},
      {"{2004-1-31}", tkNoTag, "{2004-1-31}", none},
      {":x", tkNoTag, ":x", none},
      {"", tkNoTag, "", none},
  };
  for (const auto& c : cases) {
    const Classified got = Classify(c.tag);
    EXPECT_EQ(got.kind, c.kind) << c.tag;
    EXPECT_EQ(got.text, c.text) << c.tag;
    EXPECT_EQ(got.spec, c.spec) << c.tag;
  }
}

// Without the option the dot survives in the text and the kind becomes tkDotField, while the colon
// form stays tkField.
TEST(TemplateLanguage, DotFieldsWithoutDotAsColon) {
  const Classified dot = Classify("A.Name", eoGraphicsBinary);
  EXPECT_EQ(dot.kind, tkDotField);
  EXPECT_EQ(dot.text, "A.Name");
  EXPECT_EQ(Classify("A:Name", eoGraphicsBinary).kind, tkField);
}

// The longest valid value is taken and the remainder handed back. "1e5x" gives "1e5" and "x", but
// "1ex" gives "1" and "ex", since an exponent without digits is not part of the number. When no
// value can be read, value is empty and rest holds the whole text.
TEST(TemplateLanguage, ClassifyValueReadsOneValueAndLeavesTheRest) {
  TTestRTF report;
  const struct {
    const char* text;
    int kind;
    const char* value;
    const char* rest;
  } cases[] = {
      {"A:X*2", tkField, "A:X", "*2"},
      {"f(a,')')+1", tkCall, "f(a,')')", "+1"},
      {"f (a)", tkNoTag, "", "f (a)"},  // a name ending in a space
      {"12.5.3", tkNumber, "12.5", ".3"},
      {"1e5x", tkNumber, "1e5", "x"},
      {"1ex", tkNumber, "1", "ex"},
      {"'a'b", tkString, "'a'", "b"},
      {"-x", tkExpression, "", "-x"},
      {"(x)", tkExpression, "", "(x)"},
      {"*x", tkNoTag, "", "*x"},
      {"A:(1x)", tkVariable, "A", ":(1x)"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that output left from an earlier row cannot pass for this row's
    // result.
    std::string value;
    std::string rest;
    EXPECT_EQ(report.ClassifyValue(c.text, value, rest), c.kind) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

// The separator comes from the report's format settings: with a comma, "1,5" is one number,
// whereas "1.5" ends at the dot and yields "1".
TEST(TemplateLanguage, ClassifyValueUsesTheLocaleDecimalSeparator) {
  TTestRTF report;
  TFormatSettings settings = EnglishFormatSettings();
  settings.DecimalSeparator = ',';
  report.SetFormatSettings(settings);
  // Both strings are reused by the second call, so expecting "1" also requires ClassifyValue to
  // replace the old "1,5" rather than append to it.
  std::string value;
  std::string rest;
  EXPECT_EQ(report.ClassifyValue("1,5", value, rest), tkNumber);
  EXPECT_EQ(value, "1,5");
  EXPECT_EQ(report.ClassifyValue("1.5", value, rest), tkNumber);
  EXPECT_EQ(value, "1");
}

// The text quoted after "error after" is what was consumed before the offending token, with unary
// signs written as "u-" and "u+". A unary minus may follow "+" or "!=" but not "&&". A lone
// operand such as "(5)" is refused too, because an expression needs an operator.
TEST(TemplateLanguage, CheckExpression) {
  // Shared start of the syntax messages; the "Unexpected end" and "name missed" errors are worded
  // differently and therefore spelled out in full.
  const std::string c = "EIllegalFunctionUse: Cannot process an expression: ";
  const struct {
    const char* expression;
    std::string error;  // empty: accepted
  } cases[] = {
      {"CA:Amount*2", ""},
      {"A:X+-B", ""},
      {"!A||B&&(C)", ""},
      {"-(A+B)*2", ""},
      {"A<=B", ""},
      {"A<>B", ""},
      {"A!=-B", ""},
      {"SUM(a,b)%2", ""},
      {"((A))+B", ""},
      {"CA:Amount*", "EIllegalFunctionUse: Unexpected end of expression: CA:Amount*"},
      {"A+(", "EIllegalFunctionUse: Unexpected end of expression: A+("},
      {"(5)", "EIllegalFunctionUse: Operation or function name missed in expression: (5), "
              "operand: 5"},
      {"*A", c + "*A"},
      {"5'x'", c + "5'x' - error after 5 - operation expected"},
      {"(A)B", c + "(A)B - error after (A) - operation expected"},
      {"A!B", c + "A!B - error after A - \"!\" not expected"},
      {"5(B)", c + "5(B) - error after 5 - \"(\" not expected"},
      {"A(B)", "EIllegalFunctionUse: Operation or function name missed in expression: A(B), "
               "operand: A(B)"},
      {"A*)", c + "A*) - error after A* - \")\" not expected"},
      {"A&&-B", c + "A&&-B - error after A&& - \"u-\" not expected"},
      {"A=!B", c + "A=!B - error after A= - \"!\" not expected"},
      {"-+A", c + "-+A - error after u- - \"u+\" not expected"},
      {"(*A)", c + "(*A) - error after ( - \"*\" not expected"},
      {"(A)!", c + "(A)! - error after (A) - \"!\" not expected"},
      {"A)", c + "A) - number of \")\" is more than number of \"(\" brackets"},
      {"(A+B", c + "(A+B - \")\" expected"},
      {"A&B", c + "A&B - error after A"},
      {"A+:", c + "A+: - error after A+"},
      {"A+5.", c + "A+5. - error after A+"},
  };
  TTestRTF report;
  // One report serves all rows, so a refused expression must not affect the check of the next one.
  for (const auto& k : cases)
    EXPECT_EQ(ErrorOf([&] { report.CheckExpression(k.expression); }), k.error) << k.expression;
}

// The tag holds é as the single byte E9, while the message must carry it as two UTF-8 bytes, so
// this source file has to stay UTF-8 for the expected literal to match.
TEST(TemplateLanguage, ExpressionMessagesQuoteTheTagInUtf8) {
  TTestRTF report;
  EXPECT_EQ(ErrorOf([&] { report.CheckExpression("Caf\xE9*"); }),
            "EIllegalFunctionUse: Unexpected end of expression: Café*");
}
