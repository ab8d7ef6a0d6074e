// Calls at run time: the built-in functions, totals with their resets, user-defined functions
// with each result kind, format functions on real values, pictures from blobs, and every
// message a call raises while the template is merged.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <string>
#include <vector>

#include "organizer/reports/merge_test_util.h"

namespace {

// Merges one-line templates over a three-record dataset and an empty one and compares the RTF, or
// the text of the exception, with what is expected. The constructor fills the datasets and
// registers small functions in functions_, which report_ reads through the pointer given to
// SetUDFList. Body puts ca_ back on its first record before merging, so a field outside a scan
// reads record 1 whatever the previous merge did; Error runs the same merge and keeps just the
// message. Each test gets a fresh fixture, so variables and functions it adds do not reach the
// next test.
class MergeCalls : public ::testing::Test {
 protected:
  MergeCalls() {
    ca_.SetName("CA");
    ca_.defs = {TFieldDef("ID", ftInteger, 0, false), TFieldDef("Description", ftString, 30, false),
                TFieldDef("Amount", ftFloat, 0, false), TFieldDef("Done", ftBoolean, 0, false),
                TFieldDef("Day", ftDateTime, 0, false)};
    ca_.Open();
    AddRow(ca_, {{"ID", "1"}, {"Description", "Dentist"}, {"Amount", "1234.5"}, {"Done", "True"}});
    ca_.Edit();
    // Edit works on the record just added, so this must come before the second AddRow. The date
    // counts whole days and the time is a fraction of a day, so their sum is 4 July 2031, 09:05.
    // The other two records get no Day.
    ca_.FieldByName("Day").SetAsDateTime(EncodeDate(2031, 7, 4) + EncodeTime(9, 5, 0, 0));
    ca_.Post();
    AddRow(ca_, {{"ID", "2"}, {"Description", "Lunch"}, {"Amount", "7.25"}, {"Done", "False"}});
    // The empty text and the zero amount matter to the counting tests: CTS passes over the one and
    // CTN over the other.
    AddRow(ca_, {{"ID", "3"}, {"Description", ""}, {"Amount", "0"}, {"Done", "True"}});
    ca_.First();
    empty_.SetName("EMPTY");
    empty_.defs = {TFieldDef("ID", ftInteger, 0, false)};
    empty_.Open();

    Add("Upper", 1, 1, udfrTVqReportVariable,
        [](TVqBaseReport*, TVqUDFArgs& args, int, TVqUDFResult& result) {
          result.Variable->SetAsString(UpperCase(args[0]->AsString()));
        });
    Add("Pic", 0, 0, udfrTPicture, [](TVqBaseReport*, TVqUDFArgs&, int, TVqUDFResult& result) {
      *result.Picture = QImage(4, 3, QImage::Format_RGB32);
      result.Picture->fill(Qt::red);
    });
    Add("Raw", 0, 0, udfrTMemoryStream,
        [](TVqBaseReport*, TVqUDFArgs&, int, TVqUDFResult& result) {
          // The length is that of the text without its terminating zero: eight characters, both
          // braces included. The bytes reach the document as RTF, unescaped and without the \lang0
          // that precedes a printed value.
          result.Stream->WriteBuffer("{\\b raw}", 8);
        });
    Add("Plain", 0, 0, udfrTMemoryStream,
        [](TVqBaseReport*, TVqUDFArgs&, int, TVqUDFResult& result) {
          result.Stream->WriteBuffer("plain", 5);
        });
    Add("Nothing", 0, 0, udfrNil, [](TVqBaseReport*, TVqUDFArgs&, int, TVqUDFResult&) {});
    // The cast gives a result kind the merge does not support, which is how RunTimeMessages
    // reaches the message for it.
    Add("Odd", 0, 0, static_cast<TVqUDFResultType>(9),
        [](TVqBaseReport*, TVqUDFArgs&, int, TVqUDFResult&) {});
    // Returns the number of arguments it was called with, so a test can see that constants,
    // variables and fields are each passed as one argument.
    Add("Count", 0, 3, udfrTVqReportVariable,
        [](TVqBaseReport*, TVqUDFArgs&, int count, TVqUDFResult& result) {
          result.Variable->SetAsInteger(count);
        });
    report_.SetUDFList(&functions_);
  }

  // Can also be called after the constructor: report_ holds the address of functions_, so a
  // function added by a test is found at the next merge.
  void Add(const char* name, uint16_t min, uint16_t max, TVqUDFResultType kind,
           TVqUDFOnCalculate calculate) {
    TVqUDF* function = functions_.Functions().Add();
    function->SetName(name);
    function->SetArgMaxCount(max);
    function->SetArgMinCount(min);
    function->SetResultType(kind);
    function->OnCalculate = std::move(calculate);
  }

  std::string Body(const std::string& body) {
    ca_.First();
    return report_.Body(body, {&ca_, &empty_});
  }
  std::string Error(const std::string& body) {
    return ErrorOf([&] { Body(body); });
  }

  TTestDataSet ca_;
  TTestDataSet empty_;
  TVqUDFList functions_;
  // Declared after the datasets and functions_, so it is destroyed before the objects it points
  // to.
  TMergeReport report_;
};

}  // namespace

TEST_F(MergeCalls, ComparisonsIfAndWhile) {
  // The fields are those of record 1: ID 1, Amount 1234.5, Done True. An integer field is compared
  // with a fraction as a number, so 1 >= 1.5 is False. A comparison used as an argument counts as
  // the text 'True', and a date literal as its dd/mm/yyyy text.
  const struct {
    const char* tag;
    const char* out;
  } cases[] = {
      {"Reserved_EQN(CA:ID,1)", "True"},
      {"Reserved_LTN(CA:ID,2)", "True"},
      {"Reserved_GTN(CA:Amount,1234.5)", "False"},
      {"Reserved_LTEQN(CA:Amount,1234.5)", "True"},
      {"Reserved_GTEQN(CA:ID,1.5)", "False"},
      {"Reserved_EQS(CA:Description,'Dentist')", "True"},
      {"Reserved_LTS('B','a')", "True"},  // by character code
      {"Reserved_GTS('b','B')", "True"},
      {"Reserved_LTEQS('x','x')", "True"},
      {"Reserved_GTEQS('a','b')", "False"},
      {"Reserved_EQB(CA:Done,TRUE)", "True"},
      {"Reserved_LTB(FALSE,TRUE)", "True"},
      {"Reserved_GTB(FALSE,TRUE)", "False"},
      {"Reserved_LTEQB(TRUE,TRUE)", "True"},
      {"Reserved_GTEQB(FALSE,TRUE)", "False"},
      {"reserved_eqs(Reserved_GTN(CA:ID,0),'True')", "True"},
      {"Reserved_EQS(\\{2031-07-04\\},'04/07/2031')", "True"},
      {"WHILE(CA:Done)", "True"},
      {"FBOOL(Reserved_GTN(CA:ID,5))", "False"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Body("#" + std::string(c.tag) + "#"), std::string("\\lang0 ") + c.out) << c.tag;
  // Set after the loop, because the expectations above rely on the default word for true.
  report_.SetTrueValue("Yes");
  EXPECT_EQ(Body("#Reserved_EQN(CA:ID,1)#"), "\\lang0 Yes");
}

TEST_F(MergeCalls, FieldsOfADatasetAtItsEndReadAsEmpty) {
  // The scan with an empty body serves to move CA past its last record. After that Amount compares
  // equal to 0, Description to '' and Done to FALSE, and Upper receives an empty text, which
  // leaves a bare \lang0 before the full stop.
  EXPECT_EQ(Body("#SCAN(CA)##ENDSCAN##Reserved_EQN(CA:Amount,0)#,#Reserved_EQS(CA:Description,'')#,"
                 "#Reserved_EQB(CA:Done,FALSE)#,#Upper(CA:Description)#."),
            "\\lang0 True,\\lang0 True,\\lang0 True,\\lang0 .");
  // Without noeof a scan over an empty dataset still runs its body once, so the three total calls
  // are evaluated, each on an empty field, and their variables exist with 0 afterwards.
  EXPECT_EQ(Body("#SCAN(EMPTY)##SUM(EMPTY:ID,S)##CTN(EMPTY:ID,N)##CTS(EMPTY:ID,T)##ENDSCAN#"
                 "#S#/#N#/#T#"),
            "\\lang0 0/\\lang0 0/\\lang0 0");
}

TEST_F(MergeCalls, TotalsOverAScan) {
  // The sum is 1234.5 + 7.25 + 0 = 1241.75. CTN gives 2 because the zero amount is not counted,
  // and CTS gives 2 because the empty description is not. In the last case K reaches 3, since no
  // ID is zero.
  EXPECT_EQ(Body("#SCAN(CA)##SUM(CA:Amount,Total)##CTN(CA:Amount,N)##CTS(CA:Description,S)#"
                 "#ENDSCAN##Total#/#N#/#S#/#FNUM(Total,10:2)#"),
            "\\lang0 1241.75/\\lang0 2/\\lang0 2/\\lang0 1,241.75");
  // Outside every block a total starts again at each call; NORESET keeps adding.
  EXPECT_EQ(Body("#SUM(CA:Amount,A)##SUM(CA:Amount,A)##A#;"
                 "#SUM(CA:Amount,B,NORESET)##SUM(CA:Amount,B,noreset)##B#"),
            "\\lang0 1234.5;\\lang0 2469");
  // An extra call of the scan command adds at the end of every pass.
  EXPECT_EQ(Body("#SCAN(CA)##CA:ID#,#ENDSCAN,CTN(CA:ID,K)##K#"),
            "\\lang0 1,\\lang0 2,\\lang0 3,\\lang0 3");
}

TEST_F(MergeCalls, TotalsKeepFifteenDigits) {
  report_.AddVar("Tenth", "0.1");
  // Adding 0.1 three times in binary floating point gives 0.30000000000000004; at fifteen
  // significant digits that is 0.3.
  EXPECT_EQ(Body("#SCAN(CA)##SUM(Tenth,T)##ENDSCAN##T#"), "\\lang0 0.3");
}

TEST_F(MergeCalls, TotalsOfADroppedScan) {
  report_.AddVar("T", "5");
  report_.AddVar("K", "5");
  // DropBlock does not evaluate the calls of a dropped scan but passes over them in CreateTotals
  // mode: T goes from 5 to 0, K keeps its 5 because of NORESET, and New and Fresh are created, as
  // 0 and as empty text. For a dropped branch the mode is Skip, so Other stays unknown and its tag
  // prints as it stood.
  EXPECT_EQ(Body("#SCAN(EMPTY),noeof##SUM(EMPTY:ID,T)##SUM(EMPTY:ID,K,NORESET)#"
                 "#CTS(EMPTY:ID,New)##VAR(Fresh)##ENDSCAN##T#/#K#/#New#/#Fresh#."),
            "\\lang0 0/\\lang0 5/\\lang0 0/\\lang0 .");
  // A dropped branch evaluates nothing.
  EXPECT_EQ(Body("#IF(FALSE)##VAR(Other)##ENDIF##Other#"), "\\\\Other\\\\");
}

TEST_F(MergeCalls, VarCreatesMissingVariablesOnly) {
  report_.AddVar("X", "1");
  // X keeps its 1. Y is created empty and so prints \lang0 and nothing more, where an unknown
  // variable would print its tag.
  EXPECT_EQ(Body("#VAR(X,Y)##X#|#Y#|"), "\\lang0 1|\\lang0 |");
  EXPECT_EQ(Body("#SCAN(CA),VAR(Z)##ENDSCAN##Z#|"), "\\lang0 |");
}

TEST_F(MergeCalls, UserDefinedFunctions) {
  report_.AddVar("Name", "ann");
  const struct {
    const char* body;
    const char* out;
  } cases[] = {
      {"#Upper(CA:Description)#", "\\lang0 DENTIST"},
      {"#Upper(Name)#,#Upper('x')#", "\\lang0 ANN,\\lang0 X"},
      {"#Upper(Upper(Name))#", "\\lang0 ANN"},
      {"#Reserved_EQS(Upper(Name),'ANN')#", "\\lang0 True"},
      {"#Count()#,#Count(1,Name,CA:ID)#", "\\lang0 0,\\lang0 3"},
      {"#Raw()#.", "{\\b raw}."},
      // What a function writes does not run into a control word before its tag.
      {"\\b#Plain()#", "\\b plain"},
      {"\\b#Nothing()#x", "\\b x"},
      {"#{\\i Nothing()}#.", "{\\i }."},
      {"#FNUM(Count(1,2),5:1)#", "\\lang0 2.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Body(c.body), c.out) << c.body;
}

TEST_F(MergeCalls, AUserDefinedFunctionHidesTheBuiltInOfItsName) {
  Add("Sum", 2, 2, udfrTVqReportVariable,
      [](TVqBaseReport*, TVqUDFArgs&, int, TVqUDFResult& result) {
        result.Variable->SetAsString("mine");
      });
  // T has to exist here: the built-in SUM creates a missing total, but a user-defined function
  // raises an error for an unknown variable.
  report_.AddVar("T", "0");
  EXPECT_EQ(Body("#SUM(CA:Amount,T)#"), "\\lang0 mine");
}

TEST_F(MergeCalls, PicturesOfFunctionsAndBlobs) {
  std::vector<int> indexes;
  // Records the index handed over for each picture: 0 for the plain call, 5 from the 0:5 of FIMG.
  report_.OnImageFormat = [&](int index, TVqImageFormat&) { indexes.push_back(index); };
  const std::string out = Body("#Pic()#|#FIMG(Pic(),0:5)#");
  ASSERT_EQ(out.compare(0, 20, "{\\pict\\picscalex100\\"), 0) << out.substr(0, 40);
  // Both searches must land on the same bar, which stands two characters after the start of
  // "\r}|". If neither text were found the check would still fail, as npos differs from npos + 2.
  EXPECT_EQ(out.find("|{\\pict"), out.find("\r}|") + 2);
  EXPECT_EQ(out.substr(out.size() - 2), "\r}");
  EXPECT_EQ(indexes, (std::vector<int>{0, 5}));

  TTestDataSet photos;
  photos.SetName("PH");
  photos.defs = {TFieldDef("Photo", ftGraphic, 0, false)};
  photos.Open();
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The length is passed explicitly because PNG data contains zero bytes, which would cut the
  // string short.
  AddRow(photos, {{"Photo", std::string(png.constData(), static_cast<size_t>(png.size()))}});
  AddRow(photos, {});
  const std::string merged = report_.Body("#SCAN(PH)#[#PH:Photo#]#ENDSCAN#", {&photos});
  EXPECT_EQ(merged.compare(0, 7, "[{\\pict"), 0);
  // \emfblip marks the data as an enhanced metafile, so the PNG from the blob is not embedded in
  // its own format.
  EXPECT_NE(merged.find("\\emfblip"), std::string::npos);
  // The record without a picture prints nothing between its brackets.
  EXPECT_EQ(merged.substr(merged.size() - 5), "\r}][]");
  EXPECT_TRUE(BracesBalance(merged));
}

TEST_F(MergeCalls, FormatFunctionsOnRealValues) {
  report_.AddVar("Stamp", "dd mmm yyyy, hh:nn");
  // Day is filled in record 1 alone, which is where Body puts the dataset. FDTM takes its format
  // from a literal or from a variable, and FNUM leaves a text that is no number unchanged.
  const struct {
    const char* tag;
    const char* out;
  } cases[] = {
      {"FNUM(CA:Amount,10:2)", "1,234.50"},
      {"FFIX(CA:Amount,10:1)", "1234.5"},
      {"FEXP(CA:Amount,3:2)", "1.23E+03"},
      {"FFIXR(CA:Amount,10:2)", "1234-50"},
      {"FNUMR(CA:ID)", "1="},
      {"FDTM(CA:Day,'yyyy-mm-dd hh:nn')", "2031-07-04 09:05"},
      {"FDTM(CA:Day,Stamp)", "04 Jul 2031, 09:05"},
      {"FBOOL(CA:Done)", "True"},
      {"FNUM(CA:Description)", "Dentist"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Body("#" + std::string(c.tag) + "#"), std::string("\\lang0 ") + c.out) << c.tag;
}

TEST_F(MergeCalls, RunTimeMessages) {
  // An unknown alias gives the same message as an unknown field, because ResolveField returns null
  // for both. The last case fails inside the comparison: Upper has already returned 'X', which
  // then cannot be read as a number.
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {"#Reserved_EQN(CA:Nope,1)#",
       "EIllegalFunctionUse: Illegal function use: Reserved_EQN(CA:Nope,1) - dataset field Nope "
       "not found"},
      {"#Upper(Z:ID)#",
       "EIllegalFunctionUse: Illegal function use: Upper(Z:ID) - dataset field ID not found"},
      {"#Odd()#", "EIllegalFunctionUse: Result type defined in functionOdd is not supported"},
      {"#SUM(Missing,T)#",
       "EIllegalFunctionUse: Illegal function use: SUM(Missing,T) - report variable Missing not "
       "found"},
      {"#Upper(Missing)#",
       "EIllegalFunctionUse: Illegal function use: Upper(Missing) - report variable Missing not "
       "found"},
      {"#VAR(CA:ID)#",
       "EIllegalFunctionUse: Illegal function use: VAR(CA:ID) - VAR function may be used only "
       "with variable identifiers"},
      {"#VAR(A,'x')#",
       "EIllegalFunctionUse: Illegal function use: VAR(A,'x') - VAR function may be used only "
       "with variable identifiers"},
      // The argument rules of totals hold in every tag, not only in scan commands.
      {"#SUM(CA:Amount,5)#",
       "EIllegalFunctionUse: Illegal function use: 5 - report variable expected as second "
       "argument in expression SUM(CA:Amount,5)"},
      {"#SUM(CA:Amount,T,ALL)#",
       "EIllegalFunctionUse: Illegal function use: ALL - symbol \")\" or keyword \"NORESET\" "
       "expected as third argument in expression SUM(CA:Amount,T,ALL)"},
      // A function without a value result cannot be an argument.
      {"#Upper(Pic())#",
       "EIllegalFunctionUse: Illegal function use: Upper(Pic()) - result type "
       "udfrTVqReportVariable expected as argument"},
      {"#Reserved_EQN(Nothing(),1)#",
       "EIllegalFunctionUse: Illegal function use: Reserved_EQN(Nothing(),1) - result type "
       "udfrTVqReportVariable expected as argument"},
      // Errors of the platform's conversions pass unchanged.
      {"#FDTM(CA:Day,Fmt)#", "EIOError: Get variable: report variable not found: Fmt"},
      {"#Reserved_LTN(Upper('x'),1)#",
       "EConvertError: 'X' is not a valid floating point value"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.body), c.error) << c.body;
}

TEST_F(MergeCalls, MessagesOfRowsNoTemplateWrites) {
  // Brackets, and rows of other kinds inside a call, come only from record streams written
  // by other means. Each argument is a value row of its kind, a stored markup row, or a call
  // without arguments of the function it names.
  TMemoryStream body;
  // Writes the records of a single call by hand and merges them. The order is fixed: header,
  // arguments from left to right, then the call row with their count.
  const auto merge = [&](const std::vector<std::pair<int32_t, std::string>>& arguments,
                         int32_t id) {
    report_.BeginRecordPass();
    report_.WriteStartMarker();
    TVqRowContent header;
    // This text stands for the source of the expression and is what the messages quote.
    header.ValueText = "(x)";
    header.IsValue = 0;
    header.FieldIndex = id;
    report_.WriteCallHeader(header, true, 0, false);
    for (const auto& [kind, text] : arguments) {
      if (kind == rkMarkup) {
        report_.WriteMarkup(text);
      } else if (kind == rkCall) {
        // A nested function is named by its index in functions_, whereas the outer call uses the
        // id passed in.
        report_.WriteCall(functions_.IndexOf(text), 0);
      } else {
        TVqRowContent value;
        value.ValueText = text;
        report_.WriteRowContent(kind, value);
      }
    }
    report_.WriteCall(id, static_cast<int32_t>(arguments.size()));
    report_.WriteCallEnd();
    report_.WriteEndMarker();
    report_.SetTargetStream(&body);
    // MergeRecords rewinds the row stream itself, so the rows just written can be replayed
    // directly.
    std::string error = ErrorOf([&] { report_.MergeRecords(); });
    const auto* out = static_cast<const TMemoryStream*>(report_.BodyStream());
    // Copied before the work streams are released. ErrorOf has caught any exception, so the
    // clean-up below also runs after a failed merge and the next one starts afresh.
    const std::string written(out->Bytes().begin(), out->Bytes().end());
    report_.ReleaseWorkStreams();
    // The stream is local to this test while report_ lives on in the fixture, so the pointer must
    // not stay behind.
    report_.SetTargetStream(nullptr);
    return error.empty() ? written : error;
  };
  report_.AddVar("Name", "ann");
  EXPECT_EQ(merge({{rkVariable, "Name"}}, fnBrackets), "\\lang0 ann");
  // A brace inside a value is escaped on output, otherwise it would open an RTF group.
  EXPECT_EQ(merge({{rkString, "a{"}}, fnBrackets), "\\lang0 a\\{");
  EXPECT_EQ(merge({{rkVariable, "Missing"}}, fnBrackets),
            "EIllegalFunctionUse: Illegal expression: (x) - report variable Missing not found");
  // The call itself succeeds, but its result is a picture and brackets need a value.
  EXPECT_EQ(merge({{rkCall, "Pic"}}, fnBrackets),
            "EIllegalFunctionUse: Illegal brackets use in expression: (x) - result type "
            "udfrTVqReportVariable expected inside the brackets");
  EXPECT_EQ(merge({{rkMarkup, "\\b "}}, fnBrackets), "EIOError: Undefined argument in UDF");
}
