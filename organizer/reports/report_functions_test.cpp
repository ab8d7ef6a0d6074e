// Function lookup, calls, argument splitting, format functions, user-defined function names
// and the expression containers.
#include <gtest/gtest.h>

#include "organizer/reports/expression.h"
#include "organizer/reports/report_errors.h"
#include "organizer/reports/report_test_util.h"

namespace {

// ---- format functions

TEST(FormatFunctions, SpecsOfGoodCalls) {
  TTestReport report;
  report.CreateRowStream();
  const struct {
    const char* text;
    const char* rest;
    TVqFormatSpec spec;
  } cases[] = {
      {"FCUR(A:X,9:0)", "A:X", {fmtFCUR, 9, 0}},
      {"FCUR(x)", "x", {fmtFCUR, 18, 2}},  // the locale's currency decimals
      {"FNUM(CO:Total,10:3)", "CO:Total", {fmtFNUM, 10, 3}},
      {"fnum(x)", "x", {fmtFNUM, 18, 2}},
      {"FFIX(x,4)", "x", {fmtFFIX, 18, 4}},
      {"FEXP(x,0:1)", "x", {fmtFEXP, 18, 1}},
      {"FIMG(x)", "x", {fmtFIMG, 0, 2}},
      {"FIMG(x,0:4)", "x", {fmtFIMG, 4, 2}},
      {"FIMG(x,7:4)", "x", {fmtFIMG, 7, 2}},
      {"FNUMR(SUM(a,b),12:2)", "SUM(a,b)", {fmtFNUMR, 12, 2}},
      {"FLNK(CO:Web)", "CO:Web", {fmtFLNK, 18, 2}},
      {"FBOOL(A:B)", "A:B", {fmtFBOOL, 18, 2}},
      {"FRTF(A:Notes)", "A:Notes", {fmtFRTF, 18, 2}},
  };
  // Parsing works in place: text goes in as the whole call and comes back as the wrapped value,
  // while spec receives the format, Width and Digits. FNUM(CO:Total,10:3) leaves CO:Total with 10
  // and 3. A lone number is Digits for FFIX, so FFIX(x,4) gives 18 and 4, but Width for FIMG. FIMG
  // keeps Digits at 2 whatever follows the colon, and FIMG(x,0:4) takes its Width from the 4.
  for (const auto& c : cases) {
    std::string text = c.text;
    TVqFormatSpec spec;
    report.ParseFormatFunction(text, spec);
    // A comma inside inner brackets belongs to the wrapped value: FNUMR(SUM(a,b),12:2) must give
    // back SUM(a,b) whole, ready to be parsed as a call of its own.
    EXPECT_EQ(text, c.rest) << c.text;
    EXPECT_EQ(spec, c.spec) << c.text;
  }
}

TEST(FormatFunctions, CurrencyDecimalsComeFromTheLocale) {
  TTestReport report;
  TFormatSettings settings = EnglishFormatSettings();
  // FCUR(x) gives 2 digits in the test above, so 3 can only come from the settings passed here.
  settings.CurrencyDecimals = 3;
  report.SetFormatSettings(settings);
  std::string text = "FCUR(x)";
  TVqFormatSpec spec;
  report.ParseFormatFunction(text, spec);
  EXPECT_EQ(spec.Digits, 3);
}

TEST(FormatFunctions, DateFormatTextGoesToTheStringTable) {
  TTestReport report;
  report.CreateRowStream();
  // Takes index 0 of the string table, so the format text below lands at index 1 and cannot be
  // mistaken for a Width left at zero.
  report.AddString("first");
  std::string text = "FDTM(A:D,'yy')";
  TVqFormatSpec spec;
  report.ParseFormatFunction(text, spec);
  EXPECT_EQ(spec.FormatId, fmtFDTM);
  // For FDTM, Width is no column count but the index of the format text in the report's string
  // table. Code that reads Width has to look at FormatId first.
  EXPECT_EQ(spec.Width, 1);
  EXPECT_EQ(report.GetString(spec.Width), "'yy'");
  EXPECT_EQ(text, "A:D");
}

TEST(FormatFunctions, QuotedDateFormatWithACommaKeepsTheWrappedValueWhole) {
  TTestReport report;
  report.CreateRowStream();
  // The comma after dddd stands inside quotes and must not separate arguments; otherwise the call
  // would fall into three pieces and the format text would be cut in two.
  std::string text = "FDTM(CA:Date,'dddd, d mmmm')";
  TVqFormatSpec spec;
  report.ParseFormatFunction(text, spec);
  EXPECT_EQ(text, "CA:Date");
  EXPECT_EQ(report.GetString(spec.Width), "'dddd, d mmmm'");
}

TEST(FormatFunctions, TextsThatAreNoFormatCallStayAsTheyAre) {
  TTestReport report;
  for (const char* text :
       {"", "NOFORMAT(x)", "FNUM()", "FNUM(x", "SUM(a,b)", "CO:Total", "FNUM (x)", "(x)"}) {
    std::string t = text;
    // Starts from a spec that differs from the default in its values, so the comparison below
    // shows that the parser resets it even when the text is no format call.
    TVqFormatSpec spec{fmtFCUR, 1, 1};
    report.ParseFormatFunction(t, spec);
    EXPECT_EQ(t, text);
    EXPECT_EQ(spec, TVqFormatSpec()) << text;
  }
}

TEST(FormatFunctions, BadCallsRaise) {
  TTestReport report;
  report.CreateRowStream();
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"FEXP(A:X,:3)",
       "Illegal use of format function FEXP(A:X,:3) - cannot understand argument :3"},
      {"FNUM(x,2a)", "Illegal use of format function FNUM(x,2a) - cannot understand argument 2a"},
      {"FNUM(x,3:)", "Illegal use of format function FNUM(x,3:) - cannot understand argument 3:"},
      {"FIMG(x,-1)", "Illegal use of format function FIMG(x,-1) - cannot understand argument -1"},
      {"FBOOL(A:B,1)",
       "Illegal format function use: FBOOL(A:B,1) - number of arguments is more than maximum "
       "allowed"},
      {"FDTM(A:D)",
       "Illegal format function use: FDTM(A:D) - number of arguments is less than minimum "
       "required"},
      {"FNUM(a,b,c)",
       "Illegal format function use: FNUM(a,b,c) - number of arguments is more than maximum "
       "allowed"},
      {"FNUM(a))", "Brackets balance violation in format function FNUM(a))"},
      {"FNUM((a)", "Brackets balance violation in format function FNUM((a)"},
  };
  // A text that ends in a closing bracket is taken as a call and then checked, so FNUM((a) raises
  // here, while FNUM(x in the test above lacks that bracket and passes as plain text. The message
  // quotes the call as it was written.
  for (const auto& c : cases) {
    std::string text = c.text;
    TVqFormatSpec spec;
    EXPECT_EQ(MessageOf<EIllegalFunctionUse>([&] { report.ParseFormatFunction(text, spec); }),
              c.message);
  }
  // Numbers that do not convert fail the platform's way.
  std::string text = "FNUM(x,1:2:3)";
  // The argument is cut at its first colon: 1 is the width and the rest, 2:3, goes to the integer
  // conversion as one piece. The exception is therefore EConvertError, which a handler for
  // EIllegalFunctionUse alone does not catch.
  TVqFormatSpec spec;
  EXPECT_EQ(MessageOf<EConvertError>([&] { report.ParseFormatFunction(text, spec); }),
            "'2:3' is not a valid integer value");
}

TEST(FormatFunctions, AcceptedResultKinds) {
  TTestReport report;
  TVqUDFList list;
  TVqUDF* picture = list.Functions().Add();
  picture->SetName("Photo");
  picture->SetResultType(udfrTPicture);
  // The id of a user-defined function is its position in this list, so the 0 passed to
  // FormatAccepts below means Photo, whose picture result suits FIMG but not FNUM.
  report.SetUDFList(&list);
  // A default spec stands for no format function, and SUM is accepted only that way: wrapping it
  // in FNUM is refused.
  EXPECT_TRUE(report.FormatAccepts(fnSUM, TVqFormatSpec()));
  EXPECT_FALSE(report.FormatAccepts(fnSUM, TVqFormatSpec{fmtFNUM, 18, 2}));
  EXPECT_TRUE(report.FormatAccepts(fnIF, TVqFormatSpec{fmtFBOOL, 18, 2}));
  EXPECT_TRUE(report.FormatAccepts(0, TVqFormatSpec{fmtFIMG, 0, 2}));
  EXPECT_FALSE(report.FormatAccepts(0, TVqFormatSpec{fmtFNUM, 18, 2}));
}

// ---- function calls

TEST(FunctionCalls, NamesAndBrackets) {
  TTestReport report;
  const struct {
    const char* text;
    int id;
    std::vector<std::string> args;
  } cases[] = {
      {"(a)", fnBrackets, {"a"}},
      {"((a)+1)", fnBrackets, {"(a)+1"}},
      {"SUM(A:X,Total)", fnSUM, {"A:X", "Total"}},
      {"sum(A:X,Total,NORESET)", fnSUM, {"A:X", "Total", "NORESET"}},
      {"Reserved_GTN(CA:Amount, 100)", fnReserved_GTN, {"CA:Amount", " 100"}},
      {"IF(Reserved_EQS(a,'x,y'))", fnIF, {"Reserved_EQS(a,'x,y')"}},
      {"VAR(a,b,c)", fnVAR, {"a", "b", "c"}},
  };
  // Arguments come back as raw text, neither trimmed nor evaluated: the second one of
  // Reserved_GTN(CA:Amount, 100) keeps its leading blank. Nested calls and quoted commas stay in
  // one piece, and a bare pair of brackets counts as a call with a single argument, so ((a)+1)
  // yields (a)+1.
  for (const auto& c : cases) {
    TStringList args;
    int id = 0;
    // Stops the test on a refusal, since id and args would say nothing about the case then.
    ASSERT_TRUE(report.ParseFunctionCall(c.text, args, id)) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
    EXPECT_EQ(Lines(args), c.args) << c.text;
  }
}

TEST(FunctionCalls, TextsThatAreNoCalls) {
  TTestReport report;
  // A call needs a known name, an opening bracket and a closing bracket as its last character.
  // Total, SUM( and SUM(a)x each miss one of these and are refused without an exception, which
  // leaves the caller free to read them as something else.
  for (const char* text : {"Total", "A:X", "SUM", "SUM(", "SUM(a", "NOSUCH(a)", "SUM(a)x", "()"}) {
    TStringList args;
    int id = 99;
    if (std::string(text) == "()") {
      // the empty name is the bracket function, which wants its one argument
      EXPECT_EQ(MessageOf<EIllegalFunctionUse>([&] { report.ParseFunctionCall(text, args, id); }),
                "Illegal function use: () - number of arguments is less than minimum required");
      continue;
    }
    EXPECT_FALSE(report.ParseFunctionCall(text, args, id)) << text;
  }
}

TEST(FunctionCalls, BadCallsRaise) {
  TTestReport report;
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"SUM(a)",
       "Illegal function use: SUM(a) - number of arguments is less than minimum required"},
      {"IF(a,b)",
       "Illegal function use: IF(a,b) - number of arguments is more than maximum allowed"},
      {"SUM(a,(b)", "Brackets balance violation in function SUM(a,(b)"},
      {"SUM(a),b)", "Brackets balance violation in function SUM(a),b)"},
  };
  // SUM(a),b) begins and ends like a call, so it is not refused quietly as SUM(a)x is. Its first
  // closing bracket comes too early, and that raises.
  for (const auto& c : cases) {
    TStringList args;
    int id = 0;
    EXPECT_EQ(MessageOf<EIllegalFunctionUse>([&] { report.ParseFunctionCall(c.text, args, id); }),
              c.message);
  }
}

TEST(FunctionCalls, UserDefinedFunctionsComeFirst) {
  TTestReport report;
  TVqUDFList list;
  TVqUDF* sum = list.Functions().Add();
  // Shares its name with the built-in SUM but takes at most one argument, while the built-in needs
  // at least two. The call at the end of this test relies on that difference.
  sum->SetName("Sum");
  sum->SetArgMaxCount(1);
  TVqUDF* other = list.Functions().Add();
  other->SetName("Upper_1");
  other->SetArgMinCount(1);
  other->SetResultType(udfrTMemoryStream);
  report.SetUDFList(&list);

  // No lookup is expected to give -99, so the 0 after the first one proves that FindFunction wrote
  // the id.
  int id = -99;
  // Blanks around the name and the case of its letters do not matter.
  EXPECT_TRUE(report.FindFunction(" SUM ", id));
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(report.FindFunction("upper_1", id));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(report.FunctionArgMin(1), 1);
  EXPECT_EQ(report.FunctionArgMax(1), 1);
  EXPECT_EQ(report.FunctionResultKind(1), udfrTMemoryStream);
  // A name the list does not hold is looked up among the built-in functions next.
  EXPECT_TRUE(report.FindFunction("ctn", id));
  EXPECT_EQ(id, fnCTN);
  EXPECT_EQ(report.FunctionArgMax(fnVAR), 10000);
  EXPECT_FALSE(report.FindFunction("nothing", id));
  // A failed lookup also sets the id to 0, which is the id of the first user-defined function.
  // Only the returned bool tells the two apart.
  EXPECT_EQ(id, 0);

  TStringList args;
  // Passes with one argument because the user's Sum is found first; the built-in SUM would raise
  // for too few arguments.
  EXPECT_TRUE(report.ParseFunctionCall("SUM(x)", args, id));
  EXPECT_EQ(id, 0);
}

TEST(SplitArgs, PiecesAtTopLevelCommasOutsideQuotes) {
  TTestReport report;
  const struct {
    const char* text;
    bool balanced;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,(b,c),'x,y'", true, {"a", "(b,c)", "'x,y'"}},
      {"  ", true, {}},
      {"a, b ,", true, {"a", " b ", ""}},
      {"\"(\",`,`,~)~", true, {"\"(\"", "`,`", "~)~"}},
      {"\x93,\x94,\xAB,\xBB", true, {"\x93,\x94", "\xAB,\xBB"}},
      {"a)", false, {"a"}},
      {"(a,b", false, {"(a,b"}},
  };
  // The result tells whether the brackets balance, and the list is filled either way: a) stops at
  // the stray bracket with one piece, (a,b keeps its comma because the bracket is still open. A
  // blank text gives no pieces, yet a trailing comma gives an empty last one. Brackets and commas
  // within quotes are plain text, where \x93 pairs with \x94 and \xAB with \xBB.
  for (const auto& c : cases) {
    TStringList list;
    EXPECT_EQ(report.SplitArgs(c.text, list), c.balanced) << c.text;
    EXPECT_EQ(Lines(list), c.pieces) << c.text;
  }
}

TEST(ReportFunctions, ZeroTextsAndDateLiterals) {
  EXPECT_TRUE(TVqBaseReport::IsZeroText("0.00"));
  EXPECT_TRUE(TVqBaseReport::IsZeroText("-0,000.00 EUR"));
  // Zero here means that no digit from 1 to 9 occurs, so signs, separators, currency names and
  // even a text without digits all pass.
  EXPECT_TRUE(TVqBaseReport::IsZeroText("abc"));
  EXPECT_FALSE(TVqBaseReport::IsZeroText("0.01"));

  TTestReport report;
  // The literal is written year, month, day within braces and comes out day first.
  EXPECT_EQ(report.DateLiteralText("{2004-01-31}"), "31/01/2004");
  // 2004 is a leap year, but its February still ends on the 29th, so the literal is refused rather
  // than rolled over into March.
  EXPECT_THROW((void)report.DateLiteralText("{2004-02-30}"), EConvertError);
}

// ---- user-defined function names

TEST(UserDefinedFunctions, NamesAreCheckedAgainstTheRulesAndTheList) {
  TVqUDFList list;
  TVqUDF* first = list.Functions().Add();
  first->SetName("  Total_2 ");
  EXPECT_EQ(first->Name(), "Total_2");
  EXPECT_EQ(first->DisplayName(), "Total_2");
  first->SetName("TOTAL_2");  // its own name in other letters
  EXPECT_EQ(first->Name(), "TOTAL_2");

  TVqUDF* second = list.Functions().Add();
  // Until it gets a name, a function shows its class name in its place.
  EXPECT_EQ(second->DisplayName(), "TVqUDF");
  // Names must be unique within a list whatever the case of their letters, since lookup ignores
  // case as well.
  EXPECT_EQ(MessageOf<EIllegalFunctionUse>([&] { second->SetName("total_2"); }),
            "User defined function with name total_2 already exists");
  // A name may not start with a digit nor contain blanks, hyphens or letters outside ASCII.
  for (const char* bad : {"2x", "a b", "x-y", "\xE9t\xE9"})
    EXPECT_EQ(MessageOf<EIllegalFunctionUse>([&] { second->SetName(bad); }),
              std::string("Illegal function name ") + bad);
  second->SetName("_x2");
  EXPECT_EQ(list.IndexOf(" _X2"), 1);
  EXPECT_EQ(list.IndexOf("none"), -1);
}

TEST(UserDefinedFunctions, ArgumentCountsKeepMinimumBelowMaximum) {
  TVqUDFList list;
  TVqUDF* udf = list.Functions().Add();
  // The limit set last wins and moves the other one along: a minimum of 3 lifts the maximum to 3,
  // and the maximum of 1 set next pulls the minimum down to 1.
  udf->SetArgMinCount(3);
  EXPECT_EQ(udf->ArgMaxCount(), 3);
  udf->SetArgMaxCount(1);
  EXPECT_EQ(udf->ArgMinCount(), 1);

  TVqUDFList other;
  TVqUDF* copy = other.Functions().Add();
  udf->SetName("F");
  udf->SetArgMaxCount(4);
  udf->SetResultType(udfrNil);
  int calls = 0;
  udf->OnCalculate = [&](TVqBaseReport*, TVqUDFArgs&, int, TVqUDFResult&) { ++calls; };
  // The copy lives in a second list, so taking over the name F clashes with nothing.
  copy->Assign(*udf);
  EXPECT_EQ(copy->Name(), "F");
  EXPECT_EQ(copy->ArgMinCount(), 1);
  EXPECT_EQ(copy->ArgMaxCount(), 4);
  EXPECT_EQ(copy->ResultType(), udfrNil);
  TVqUDFArgs args;
  TVqUDFResult result;
  // The copied handler still refers to this test's counter, so the count of 1 shows that Assign
  // carried it over. A null report is fine only because this handler ignores its arguments.
  copy->OnCalculate(nullptr, args, 0, result);
  EXPECT_EQ(calls, 1);
}

// ---- expression containers

TEST(ExpressionContainers, OperandsAndTheirChecks) {
  TVqExpression expression;
  // After the text come Kind, ReqBoolArg, AllowBoolArg, BoolResult, Priority and ValueKind.
  // Operators have Kind 0, so the 1 marks a value.
  expression.Add("A:X", 1, 0, 0, 0, 0, -2);
  TVqOperand op;
  ASSERT_TRUE(FindOperator("&&", op));
  expression.Add(op);
  EXPECT_EQ(expression.Count(), 2);
  EXPECT_EQ(expression.GetOperand(1).Priority, 2);
  EXPECT_EQ(expression.GetOperand(0).ValueKind, -2);
  // An operator that requires a boolean argument must also allow one; the 1 followed by 0
  // contradicts that and is refused.
  EXPECT_EQ(MessageOf<Exception>([&] { expression.Add("!", 0, 1, 0, 1, 7, 0); }),
            "TVqExpression Add  - cannot set AllowBoolArg to false when ReqBoolArg is true");
  EXPECT_EQ(MessageOf<Exception>([&] { (void)expression.GetOperand(2); }),
            "TVqExpression GetOperand 2 - invalid index of operand");

  TVqOperationStack stack;
  stack.Push(op);
  ASSERT_TRUE(FindOperator("u-", op));
  stack.Push(op);
  // Get counts from the bottom of the stack, while Pop takes from the top.
  EXPECT_EQ(stack.Get(0).Text, "&&");
  EXPECT_EQ(stack.Pop().Text, "u-");
  EXPECT_EQ(stack.Pop().Text, "&&");
  // Pop reads the operation at count minus one, so on an empty stack the message names
  // GetOperation and index -1.
  EXPECT_EQ(MessageOf<Exception>([&] { (void)stack.Pop(); }),
            "TVqOperationStack GetOperation -1 - invalid index of operation");
  EXPECT_EQ(MessageOf<Exception>([&] { (void)stack.Get(0); }),
            "TVqOperationStack GetOperation 0 - invalid index of operation");
}

TEST(ExpressionContainers, OperatorAttributes) {
  const struct {
    const char* symbol;
    uint8_t req, allow, result;
    int32_t priority;
  } cases[] = {{"(", 0, 0, 0, 0},  {")", 0, 0, 0, 1},  {"||", 1, 1, 1, 2}, {"!=", 0, 1, 1, 3},
               {"=>", 0, 0, 1, 4}, {">=", 0, 0, 1, 4}, {"-", 0, 0, 0, 5},  {"%", 0, 0, 0, 6},
               {"!", 1, 1, 1, 7},  {"u+", 0, 0, 0, 7}};
  // A higher priority binds tighter: the opening bracket has 0, binary minus 5, and the unary u+
  // 7, the same as the exclamation mark. Unary signs have symbols of their own so that they can
  // differ from the binary ones.
  for (const auto& c : cases) {
    TVqOperand op;
    ASSERT_TRUE(FindOperator(c.symbol, op)) << c.symbol;
    EXPECT_EQ(op.Kind, 0);
    EXPECT_EQ(op.ReqBoolArg, c.req) << c.symbol;
    EXPECT_EQ(op.AllowBoolArg, c.allow) << c.symbol;
    EXPECT_EQ(op.BoolResult, c.result) << c.symbol;
    EXPECT_EQ(op.Priority, c.priority) << c.symbol;
  }
  TVqOperand op;
  EXPECT_FALSE(FindOperator("&", op));
}

}  // namespace
