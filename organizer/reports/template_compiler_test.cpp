// Pass 1: templates compiled into records, the blocks they open, and every message the
// compilation raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/reports/rtf_report_test_util.h"
#include "platform/db/test_dataset.h"

namespace {

using Strings = std::vector<std::string>;

// Shares one report with two data sets between the tests, plus helpers that compile a body and
// return either its records or its error text. ReplayText shows that a body is compiled between
// "{\rtf1 " and "}", so each expected list has a text row after "start" and another before "end".
// In these literals "\\\\" stands for the two backslashes that delimit a tag. GoogleTest builds a
// new fixture for each TEST_F, so options and compiled state do not pass from one test to the
// next.
class TemplateCompiler : public ::testing::Test {
 protected:
  TemplateCompiler() {
    ca_.SetName("CA");
    co_.SetName("Contacts");
    // The order matters: the tests also reach data sets by letter, and SCAN(B) is expected to
    // resolve to co_, the second one here. SCAN(C) must fail although both names begin with C, so
    // a letter counts position and is not an initial.
    report_.SetDataSets({&ca_, &co_});
  }

  // Leaves report_ compiled, so a test can go on to replay it or inspect its scans after comparing
  // the records.
  Strings Compile(const std::string& body) {
    report_.Compile(body);
    return Records(report_);
  }
  // The result has the form "exception class: message", so the expected texts pin down the class
  // as well as the wording.
  std::string Error(const std::string& body) {
    return ErrorOf([&] { report_.Compile(body); });
  }

  // The data sets are declared before the report because members are destroyed in reverse order:
  // the report, whose scan blocks point at them, goes first.
  TTestDataSet ca_;
  TTestDataSet co_;
  TTestRTF report_;
};

}  // namespace

// Of the three \par that follow a tag, those after SCAN and ENDSCAN vanish with their commands,
// while the one after the value stays as the text row between "value-2:A|X" and "next#1".
TEST_F(TemplateCompiler, CommandsAloneInTheirParagraphsTakeTheParagraphMarks) {
  EXPECT_EQ(Compile("Header\\par \\\\SCAN(A)\\\\\\par \\\\A:X\\\\\\par \\\\ENDSCAN\\\\\\par Footer"),
            (Strings{"start", "text", "scan#1", "value-2:A|X", "text", "next#1", "endscan#1",
                     "text", "end"}));
  // Between the records only the text around the commands is left.
  EXPECT_EQ(ReplayText(report_), "{\\rtf1 Header\\par [value]\\par Footer}");
}

// Arguments come before the call that consumes them, and the second number in "call(-7,2)" is the
// argument count. In the nested case the inner call(-10,2) leaves its result as the first argument
// of call(-7,2). The header shows the expression without FNUM, since the format function is taken
// off before the expression is stored.
TEST_F(TemplateCompiler, CallsAreStoredInPostfixOrder) {
  EXPECT_EQ(Compile("\\\\Reserved_GTN(A:X,5)\\\\"),
            (Strings{"start", "text", "header:Reserved_GTN(A:X,5):print:#0", "value-2:A|X",
                     "value2:|5", "call(-7,2)", "callend", "text", "end"}));
  EXPECT_EQ(Compile("\\\\FNUM(Reserved_GTN(Reserved_EQS(ca:name,'x'),1),5)\\\\"),
            (Strings{"start", "text",
                     "header:Reserved_GTN(Reserved_EQS(ca:name,'x'),1):print:#0",
                     "value-2:CA|name", "value3:|x", "call(-10,2)", "value2:|1", "call(-7,2)",
                     "callend", "text", "end"}));
}

// The number after "value" tells the form of the tag: 0 variable, 2 number, 3 string, 4 boolean, 5
// date, -2 field. String quotes are gone from the row and \'e9 is decoded. A data set's name is
// stored in upper case, while a letter such as "a" and the field name keep their case.
TEST_F(TemplateCompiler, ValueRowsHoldTheirTexts) {
  EXPECT_EQ(Compile("\\\\Total\\\\\\\\'Caf\\'e9'\\\\\\\\TRUE\\\\\\\\\\{2031-07-04\\}\\\\"
                    "\\\\a:x\\\\\\\\Contacts:(2)\\\\\\\\1.5\\\\"),
            (Strings{"start", "text", "value0:|Total", "value3:|Café", "value4:|TRUE",
                     "value5:|{2031-07-04}", "value-2:a|x", "value-2:CONTACTS|(2)",
                     "value2:|1.5", "text", "end"}));
  // The row keeps the tag as it stood, its format and its markup.
  report_.Compile("\\\\FNUM({\\b CA:Amount},10:2)\\\\");
  // Rows can only be read in sequence, each one's header before its content. The start and text
  // rows are consumed first so that the third ReadHeader lands on the field.
  report_.RewindRowStream();
  report_.ReadHeader();
  report_.ReadStart();
  report_.ReadHeader();
  report_.ReadText();
  report_.ReadHeader();
  // A formatted single value is still a plain field row, not a call. The assertion stops the test
  // here because the content read below makes sense only for that kind.
  ASSERT_EQ(report_.LastKind(), rkField);
  TVqRowContent content;
  report_.ReadRowContent(content);
  // The tag is split three ways: SourceTag keeps every character with its delimiters, Markup keeps
  // only the RTF found inside the tag, and Format holds the parsed arguments 10 and 2.
  EXPECT_EQ(content.SourceTag, "\\\\FNUM({\\b CA:Amount},10:2)\\\\");
  EXPECT_EQ(content.Markup, "{\\b }");
  EXPECT_EQ(content.Format, (TVqFormatSpec{fmtFNUM, 10, 2}));
}

TEST_F(TemplateCompiler, WhatPrintsNothingAndWhatStays) {
  // Three outcomes are told apart: a checked infix expression disappears, an unknown name stays
  // unless eoClearMissedFields is set, and text that is no tag stays with its backslashes. "5." is
  // no tag because a number must end in a digit, and "{2004-1-31}" because it has 11 characters
  // where the date form needs 12. Without its group braces, {2031-07-04} reads as the subtraction
  // 2031-07-04, so it is an accepted expression and only "{}" is left.
  const struct {
    std::string body;
    TVqRTFOptions options;
    std::string text;
  } cases[] = {
      // An infix expression is checked and leaves nothing, not even its markup; only the
      // braces of a group it opens or closes stay, so the document keeps its groups.
      {"a\\\\A:X{\\b *}2\\\\b", eoDotAsColon, "{\\rtf1 a{}b}"},
      {"a\\\\A:X{\\b *2\\\\b}c", eoDotAsColon, "{\\rtf1 a{b}c}"},
      // An unknown function stays like an unknown variable, or leaves only its markup.
      {"a\\\\Foo({\\i 1})\\\\b", eoDotAsColon, "{\\rtf1 a\\\\Foo({\\i 1})\\\\b}"},
      {"a\\\\Foo({\\i 1})\\\\b", eoDotAsColon | eoClearMissedFields, "{\\rtf1 a{\\i }b}"},
      {"a\\\\A:X\\\\\\\\Foo(1)\\\\b", eoDotAsColon, "{\\rtf1 a[value]\\\\Foo(1)\\\\b}"},
      // No tag at all: the text stays as it stood.
      {"a\\\\5.\\\\b", eoDotAsColon, "{\\rtf1 a\\\\5.\\\\b}"},
      {"a\\\\\\{2004-1-31\\}\\\\b", eoDotAsColon, "{\\rtf1 a\\\\\\{2004-1-31\\}\\\\b}"},
      // Unescaped braces are RTF groups, not text: {2031-07-04} reads 2031-07-04.
      {"a\\\\{2031-07-04}\\\\b", eoDotAsColon, "{\\rtf1 a{}b}"},
  };
  // Options are set before compiling because they decide what the compiled records contain, as the
  // two Foo cases with the same body show.
  for (const auto& c : cases) {
    report_.SetOptions(c.options);
    report_.Compile(c.body);
    EXPECT_EQ(ReplayText(report_), c.text) << c.body;
  }
}

// The while condition is compiled twice: before "scanwhile#1" in block #0, to decide on entering,
// and after "next#1" in block #1, to decide on another round. The calls of SCANENTRY follow the
// entry mark, but those of SCANFOOTER stand before "next#1", so they belong to each round, while
// the footer text comes after the loop.
TEST_F(TemplateCompiler, ScansWithConditionsEntriesFootersAndExtraCalls) {
  EXPECT_EQ(Compile("\\\\SCAN(CA),page,while(Reserved_LTN(A:X,3)),VAR(T),noeof\\\\h"
                    "\\\\SCANENTRY,SUM(A:X,T)\\\\b\\\\SCANFOOTER,CTN(A:X,N,NORESET)\\\\f"
                    "\\\\ENDSCAN\\\\"),
            (Strings{"start", "text", "header:while(Reserved_LTN(A:X,3)):cond:#0",
                     "value-2:A|X", "value2:|3", "call(-6,2)", "call(-21,1)", "callend",
                     "scanwhile#1", "header:VAR(T)::#1", "value0:|T", "call(-4,1)", "callend",
                     "text", "entry#1", "header:SUM(A:X,T)::#1", "value-2:A|X", "value0:|T",
                     "call(-1,2)", "callend", "text", "header:CTN(A:X,N,NORESET)::#1",
                     "value-2:A|X", "value0:|N", "value0:|NORESET", "call(-2,3)", "callend",
                     "next#1", "header:while(Reserved_LTN(A:X,3)):cond:#1", "value-2:A|X",
                     "value2:|3", "call(-6,2)", "call(-21,1)", "callend", "footer#1", "text",
                     "endscan#1", "text", "end"}));
  // Stops before Block(1) is used if the count is wrong. Block numbers start at 1, and the #0 in
  // the records means outside any block.
  ASSERT_EQ(report_.Scans().Count(), 1);
  const TVqScanInfo& scan = report_.Scans().Block(1);
  EXPECT_EQ(scan.Kind, bkScan);
  EXPECT_EQ(scan.Level, 1);
  EXPECT_EQ(scan.DataSet, &ca_);
  EXPECT_TRUE(scan.Page);
  EXPECT_TRUE(scan.NoEof);
  EXPECT_TRUE(scan.HasWhile);
  // The condition is kept as typed, including the case of its keyword, while the lookup of the
  // keyword ignores case.
  EXPECT_EQ(scan.WhileText, "while(Reserved_LTN(A:X,3))");
  EXPECT_TRUE(scan.HasEntry);
  EXPECT_TRUE(scan.HasFooter);
  // Positions grow in template order: the scan, then its entry, then its footer.
  EXPECT_GT(scan.EntryRowPos, scan.RowPos);
  EXPECT_GT(scan.FooterRowPos, scan.EntryRowPos);
  // ENDSCAN takes the block off the stack of open blocks but leaves its description readable
  // through Block().
  EXPECT_EQ(report_.Scans().Depth(), 0);
}

// A scan without a data set is legal as long as it has a while condition. IF and ELSE each open a
// numbered block of their own, so two scans and one IF with ELSE give four blocks. The IF
// condition is evaluated in block #2, before "if#3" opens.
TEST_F(TemplateCompiler, ConditionOnlyScanAndNestedBlocks) {
  EXPECT_EQ(Compile("\\\\SCAN(),WHILE(Reserved_LTN(i,3))\\\\\\\\SCAN(B)\\\\"
                    "\\\\IF(Reserved_EQB(TRUE,FALSE))\\\\x\\\\ELSE\\\\y\\\\ENDIF\\\\"
                    "\\\\ENDSCAN\\\\\\\\ENDSCAN\\\\"),
            (Strings{"start", "text", "header:WHILE(Reserved_LTN(i,3)):cond:#0", "value0:|i",
                     "value2:|3", "call(-6,2)", "call(-21,1)", "callend", "scanwhile#1",
                     "scan#2", "header:IF(Reserved_EQB(TRUE,FALSE)):cond:#2", "value4:|TRUE",
                     "value4:|FALSE", "call(-15,2)", "call(-20,1)", "callend", "if#3", "text",
                     "endbranch#3", "else#4", "text", "endbranch#4", "next#2", "endscan#2",
                     "next#1", "header:WHILE(Reserved_LTN(i,3)):cond:#1", "value0:|i",
                     "value2:|3", "call(-6,2)", "call(-21,1)", "callend", "endscan#1", "text",
                     "end"}));
  TVqScans& scans = report_.Scans();
  ASSERT_EQ(scans.Count(), 4);
  // A null DataSet marks a scan driven by its condition alone, so code that walks the blocks has
  // to expect it.
  EXPECT_EQ(scans.Block(1).DataSet, nullptr);
  EXPECT_EQ(scans.Block(2).DataSet, &co_);
  EXPECT_EQ(scans.Block(3).Kind, bkIfBranch);
  EXPECT_EQ(scans.Block(4).Kind, bkElseBranch);
  EXPECT_EQ(scans.Block(4).Level, 3);
  // SetCurrent rebuilds the stack of open blocks from a block number. For block 4 that is scan 1,
  // scan 2 and the ELSE branch, hence a depth of 3.
  scans.SetCurrent(4);
  EXPECT_EQ(scans.Current(), &scans.Block(4));
  EXPECT_EQ(scans.Top()->Number, 4);
  EXPECT_EQ(scans.Depth(), 3);
  scans.Pop();
  // The parent of the ELSE branch is scan 2, not the IF branch 3: the two branches are siblings on
  // the same level.
  EXPECT_EQ(scans.Top()->Number, 2);
}

// The template gives é as the single byte E9, while the message carries it as two UTF-8 bytes.
// This source file must therefore stay saved as UTF-8, or the literal no longer matches.
TEST_F(TemplateCompiler, TagTextsAreWindows1252AndMessagesUtf8) {
  EXPECT_EQ(Error("\\\\SCAN(Caf\\'e9)\\\\"), "EIllegalScanUse: Scan Alias not found: Café");
}

// For misplaced commands the wording depends on the innermost open block: "must be after" when no
// block is open, "is not expected" when the open block is of another kind. At the end of the
// document the innermost open block also picks the message, so SCAN, IF, ELSE left open reports
// the missing endif.
TEST_F(TemplateCompiler, EveryCompileTimeMessage) {
  const std::string fn = "EIllegalFunctionUse: ";
  const std::string scan = "EIllegalScanUse: ";
  const std::string cond = "EIllegalIFUse: ";
  // Messages quote the expression or command in their text, mostly as typed, but an infix
  // expression loses its spaces: "CA:Amount + 1" is reported as "CA:Amount+1".
  const struct {
    const char* body;
    std::string error;
  } cases[] = {
      // Functions, arguments and format functions.
      {"\\\\FNUM(A:X,(2)\\\\", fn + "Brackets balance violation in format function FNUM(A:X,(2)"},
      {"\\\\Reserved_GTN(A:X)\\\\",
       fn + "Illegal function use: Reserved_GTN(A:X) - number of arguments is less than minimum "
            "required"},
      {"\\\\IF(a,b)\\\\",
       fn + "Illegal function use: IF(a,b) - number of arguments is more than maximum allowed"},
      {"\\\\FDTM(A:D)\\\\",
       fn + "Illegal format function use: FDTM(A:D) - number of arguments is less than minimum "
            "required"},
      {"\\\\FBOOL(A:B,1)\\\\",
       fn + "Illegal format function use: FBOOL(A:B,1) - number of arguments is more than "
            "maximum allowed"},
      {"\\\\FEXP(A:X,:3)\\\\",
       fn + "Illegal use of format function FEXP(A:X,:3) - cannot understand argument :3"},
      {"\\\\FIMG(SUM(A:X,T))\\\\",
       fn + "Format function FIMG doesn't conform to it's expression: SUM(A:X,T)"},
      {"\\\\Reserved_GTN(FNUM(A:X),5)\\\\",
       fn + "Illegal function use: expression FNUM(A:X) has format function FNUM, which is not "
            "allowed within another expression"},
      {"\\\\Reserved_GTN(Foo(A:X),5)\\\\", fn + "Function not found: Foo(A:X)"},
      {"\\\\IF(CA:Amount + 1)\\\\", "Exception: Capability not supported: CA:Amount+1"},
      {"\\\\Reserved_GTN(ENDIF,5)\\\\",
       fn + "Cannot use ENDIF as argument for another expression"},
      {"\\\\Reserved_GTN(5.,5)\\\\", fn + "Cannot use 5. as argument for another expression"},
      {"\\\\A:X*\\\\", fn + "Unexpected end of expression: A:X*"},
      // IF, ELSE, ENDIF.
      {"\\\\IF(a),b\\\\", cond + "Illegal using of \"if\" command: IF(a),b"},
      {"\\\\IF((a)\\\\", cond + "Illegal using of \"if\" command: IF((a)"},
      {"\\\\IF(a)b\\\\", cond + "Illegal using of \"if\" keyword: IF(a)b"},
      {"\\\\IF(a)\\\\\\\\ELSE,x\\\\", cond + "Illegal using of \"Else\" command: ELSE,x"},
      {"\\\\ELSE\\\\", cond + "Error: \"else\" must be after \"if\": ELSE"},
      {"\\\\SCAN(A)\\\\\\\\ELSE\\\\", cond + "Error: \"else\" is not expected: ELSE"},
      {"\\\\IF(a)\\\\\\\\ELSE\\\\\\\\ELSE\\\\", cond + "Error: \"else\" is not expected: ELSE"},
      {"\\\\IF(a)\\\\\\\\ENDIF,x\\\\", cond + "Illegal using of \"endif\" command: ENDIF,x"},
      {"\\\\ENDIF\\\\", cond + "Error: \"endif\" must be after \"if\": ENDIF"},
      {"\\\\SCAN(A)\\\\\\\\ENDIF\\\\", cond + "Error: \"endif\" is not expected: ENDIF"},
      {"\\\\IF(a)\\\\", cond + "Endif expected, but end of document found"},
      {"\\\\SCAN(A)\\\\\\\\IF(a)\\\\\\\\ELSE\\\\", cond + "Endif expected, but end of document found"},
      // SCAN.
      {"\\\\SCAN(A)x\\\\", scan + "Illegal using of \"scan\" keyword: SCAN(A)x"},
      {"\\\\SCAN(A)),x\\\\", scan + "Illegal using of \"scan\" keyword: SCAN(A)),x"},
      {"\\\\SCAN(C)\\\\", scan + "Scan Alias not found: C"},
      {"\\\\SCAN(Orders)\\\\", scan + "Scan Alias not found: Orders"},
      {"\\\\SCAN(A),while(x),WHILE(y)\\\\",
       scan + "More than one \"while\" function is not allowed in command "
              "SCAN(A),while(x),WHILE(y)"},
      {"\\\\SCAN()\\\\",
       scan + "Either \"scan\" with DataSet or \"while\" function must be present in command "
              "SCAN()"},
      {"\\\\SCAN(A),A:X\\\\", scan + "Cannot process expression A:X in scan command SCAN(A),A:X"},
      {"\\\\SCAN(A),FNUM(SUM(A:X,T))\\\\",
       scan + "Format function FNUM(SUM(A:X,T)) not allowed in scan command "
              "SCAN(A),FNUM(SUM(A:X,T))"},
      {"\\\\SCAN(A),Foo(x)\\\\", fn + "Function not found: Foo(x)"},
      {"\\\\SCAN(A),VAR(T,FNUM(x))\\\\",
       fn + "Illegal function use: FNUM(x) - format function not allowed in scan command in "
            "expression VAR(T,FNUM(x))"},
      {"\\\\SCAN(A),VAR(5)\\\\",
       fn + "Illegal function use: 5 - report variable expected as argument in expression VAR(5)"},
      {"\\\\SCAN(A),SUM(5,T)\\\\",
       fn + "Illegal function use: 5 - datafield, variable or UDF expected as first argument in "
            "expression SUM(5,T)"},
      {"\\\\SCAN(A),CTS(FNUM(A:X),T)\\\\",
       fn + "Illegal function use: FNUM(A:X) - format function not allowed in scan command in "
            "expression CTS(FNUM(A:X),T)"},
      {"\\\\SCAN(A),CTN(A:X,A:Y)\\\\",
       fn + "Illegal function use: A:Y - report variable expected as second argument in "
            "expression CTN(A:X,A:Y)"},
      {"\\\\SCAN(A),SUM(A:X,T,ALL)\\\\",
       fn + "Illegal function use: ALL - symbol \")\" or keyword \"NORESET\" expected as third "
            "argument in expression SUM(A:X,T,ALL)"},
      {"\\\\SCAN(A)\\\\", scan + "Nesting error - endscan expected, but end of document found"},
      // SCANENTRY, SCANFOOTER, ENDSCAN.
      {"\\\\SCANENTRY\\\\", scan + "Error: Scanentry must be after scan: SCANENTRY"},
      {"\\\\IF(TRUE)\\\\\\\\SCANENTRY\\\\", scan + "Error: Scanentry is not expected: SCANENTRY"},
      {"\\\\SCAN(A)\\\\\\\\SCANENTRY\\\\\\\\SCANENTRY\\\\",
       scan + "Error: Scanentry already exists for scan block: SCANENTRY"},
      {"\\\\SCAN(A)\\\\\\\\SCANFOOTER\\\\\\\\SCANENTRY\\\\",
       scan + "Error: Scanentry not allowed after scanfooter: SCANENTRY"},
      {"\\\\SCAN(A)\\\\\\\\SCANENTRY,A:X\\\\",
       scan + "Cannot process expression A:X in scan command SCANENTRY,A:X"},
      {"\\\\SCANFOOTER\\\\", scan + "Error: Scanfooter must be after Scan: SCANFOOTER"},
      {"\\\\IF(TRUE)\\\\\\\\SCANFOOTER\\\\", scan + "Error: Scanfooter is not expected: SCANFOOTER"},
      {"\\\\SCAN(A)\\\\\\\\SCANFOOTER\\\\\\\\SCANFOOTER\\\\",
       scan + "Error: Scanfooter already exists for scan block: SCANFOOTER"},
      {"\\\\ENDSCAN\\\\", scan + "Error: Endscan must be after scan: ENDSCAN"},
      {"\\\\IF(TRUE)\\\\\\\\ENDSCAN\\\\", scan + "Error: Endscan is not expected: ENDSCAN"},
      {"\\\\SCAN(A)\\\\\\\\ENDSCAN,page\\\\",
       scan + "Cannot process expression page in scan command ENDSCAN,page"},
  };
  // All cases run on the same report, so this also checks that Compile starts afresh after a
  // failure. The case "IF(a)" with "ELSE,x" fails with its IF open, yet the lone ELSE that follows
  // must find no open block.
  for (const auto& c : cases) EXPECT_EQ(Error(c.body), c.error) << c.body;
}

TEST_F(TemplateCompiler, TemplateThatIsNoRtf) {
  // SetTemplate is used directly because Compile(body) supplies a valid "{\rtf1 " opening of its
  // own, which would hide the bad signature "{\rtx1".
  report_.SetTemplate("{\\rtx1 \\\\A:X\\\\}");
  EXPECT_EQ(ErrorOf([&] { report_.CompileTemplate(); }),
            "EBadRtfFormat: Template is not RTF file.");
  // After the refusal the size reads -1, which is distinct from the size of an empty template.
  EXPECT_EQ(report_.TemplateSize(), -1);
}

// Font and colour tables get records of their own, in document order, and their entries are also
// collected in lists during the same pass.
TEST_F(TemplateCompiler, DocumentTablesAreReadOnTheWay) {
  report_.SetTemplate(
      "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Mono;}}{\\colortbl;\\red1\\green2\\blue3;}"
      "\\\\A:X\\\\}");
  report_.CompileTemplate();
  EXPECT_EQ(Records(report_),
            (Strings{"start", "text", "table-17", "table-18", "value-2:A|X", "text", "end"}));
  EXPECT_EQ(Lines(report_.FontList()), Strings{"{\\f0\\fnil\\fcharset0 Mono;}"});
  // The lone ";" is an entry too: in RTF an empty first colour stands for the automatic one, and
  // dropping it would shift every colour index by one.
  EXPECT_EQ(Lines(report_.ColorList()), (Strings{";", "\\red1\\green2\\blue3;"}));
}
