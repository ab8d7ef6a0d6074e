// The report base: variables, aliases, user-defined function lists, the template of a run, file
// names, the shell and the work streams.
#include "organizer/reports/base_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/report_test_util.h"
#include "platform/core/format.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// ---- report variables

TEST(ReportVariables, AddVarRefusesANameTakenInAnyCase) {
  TTestReport report;
  report.AddVar("Total", "1");
  EXPECT_EQ(MessageOf<EIOError>([&] { report.AddVar("Total", "2"); }),
            "Can't add report variable Total - variable already exists.");
  // The doubled spaces in the expected message come from the name, which is quoted untrimmed.
  EXPECT_EQ(MessageOf<EIOError>([&] { report.AddVar(" TOTAL ", "2"); }),
            "Can't add report variable  TOTAL  - variable already exists.");
  EXPECT_EQ(report.VarIndex("total"), 1);
  EXPECT_EQ(report.VarList().Count(), 1);
}

TEST(ReportVariables, NamesAreTrimmedAndNumbersWrittenExactly) {
  TTestReport report;
  // The number overload goes through the text one, so its name is trimmed in the same way.
  report.AddVar("  Rate ", 0.1);
  report.AddVar("Count", 3.0);
  EXPECT_EQ(report.VarList()[0], "Rate=0.1");
  EXPECT_EQ(report.VarList()[1], "Count=3");
}

TEST(ReportVariables, LinesWithoutANameAreNeverFound) {
  TTestReport report;
  // The first two lines have no name but keep their places, so "A=" is found at 3 and not at 1.
  report.VarList().Add("=hidden");
  report.VarList().Add("plain line");
  report.VarList().Add("A=");
  report.VarList().Add("B=x=y");
  EXPECT_EQ(report.VarIndex(""), 0);
  EXPECT_EQ(report.VarIndex("plain line"), 0);
  EXPECT_EQ(report.VarIndex("a"), 3);
  // An empty value, a line without a name and an index out of range all read as empty text;
  // VarIndex is what tells whether a variable exists.
  EXPECT_EQ(report.VarValue(3), "");
  EXPECT_EQ(report.VarValue(4), "x=y");
  EXPECT_EQ(report.VarValue(1), "");
  EXPECT_EQ(report.VarValue(99), "");
}

TEST(ReportVariables, BoundVariableReadsAndWritesItsLine) {
  TTestReport report;
  report.AddVar("Total", "5");
  TVqReportVariable* variable = report.VariableByName("TOTAL");
  // The second call has renamed the shared object to "Other", which is why the next line sets the
  // name back before reading.
  EXPECT_EQ(variable, report.VariableByName("Other"));  // one scratch object
  variable->SetName("TOTAL");
  EXPECT_EQ(variable->AsString(), "5");
  variable->SetAsFloat(2.5);
  // A write replaces the whole line and uses the variable's own spelling of the name, so "Total"
  // turns into "TOTAL".
  EXPECT_EQ(report.VarList()[0], "TOTAL=2.5");
  // Too large for 32 bits, so this shows that the integer is carried in 64.
  variable->SetAsInteger(-9000000000);
  EXPECT_EQ(report.VarValue(1), "-9000000000");

  // Binding to an unknown name raises nothing by itself; the error comes with the first read or
  // write.
  variable->SetName("Missing");
  EXPECT_EQ(MessageOf<EIOError>([&] { (void)variable->AsString(); }),
            "Get variable: report variable not found: Missing");
  EXPECT_EQ(MessageOf<EIOError>([&] { variable->SetAsString("1"); }),
            "Set variable: report variable not found: Missing");

  report.ClearVars();
  EXPECT_EQ(report.VarList().Count(), 0);
  EXPECT_EQ(report.VariableByName("x")->Name(), "x");
}

TEST(ReportVariables, DetachedVariableKeepsItsOwnValue) {
  TTestReport report;
  // The last argument makes the variable detached: it holds its value itself, and the report's
  // list stays empty.
  TVqReportVariable variable(&report, "Arg", 1);
  variable.SetAsString("kept");
  EXPECT_EQ(variable.AsString(), "kept");
  EXPECT_EQ(report.VarList().Count(), 0);
  // Setting the state it already has keeps the value. Going through 0 and back to 1 drops it, as
  // the last check shows.
  variable.SetDetached(1);
  EXPECT_EQ(variable.AsString(), "kept");
  variable.SetDetached(0);
  variable.SetDetached(1);
  EXPECT_EQ(variable.AsString(), "");
}

TEST(ReportVariables, AsFloatReadsTrimmedNumbersAndEmptyAsZero) {
  TTestReport report;
  TVqReportVariable variable(&report, "v", 1);
  const struct {
    const char* text;
    double value;
  } cases[] = {{"", 0}, {"   ", 0}, {" 2.5 ", 2.5}, {"-1e3", -1000}};
  for (const auto& c : cases) {
    variable.SetAsString(c.text);
    EXPECT_DOUBLE_EQ(variable.AsFloat(), c.value) << c.text;
  }
  // A number followed by other characters is refused as a whole and not read as 12.
  variable.SetAsString("12abc");
  EXPECT_EQ(MessageOf<EConvertError>([&] { (void)variable.AsFloat(); }),
            "'12abc' is not a valid floating point value");
}

TEST(ReportVariables, BooleansFollowTheReportsTexts) {
  TTestReport report;
  report.SetTrueValue("Yes");
  report.SetFalseValue("No");
  TVqReportVariable variable(&report, "v", 1);
  // "true" counts in any case, but the report's own text must match exactly: "Yes" is true and
  // "yes" is not. What matches neither is false, "1" and empty text included.
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"true", true}, {"TRUE", true}, {"Yes", true}, {"yes", false},
               {"No", false},  {"1", false},   {"", false}};
  for (const auto& c : cases) {
    variable.SetAsString(c.text);
    EXPECT_EQ(variable.AsBoolean(), c.value) << c.text;
  }
  variable.SetAsBoolean(true);
  EXPECT_EQ(variable.AsString(), "Yes");
  // With the same text for both values a reader could not tell them apart, so writing falls back
  // to "False" and "True".
  report.SetFalseValue("Yes");
  variable.SetAsBoolean(false);
  EXPECT_EQ(variable.AsString(), "False");
  variable.SetAsBoolean(true);
  EXPECT_EQ(variable.AsString(), "True");
}

TEST(ReportAliases, LettersNamesAndNothing) {
  TTestReport report;
  report.AliasList().Add("CO=3");
  // A position that is no number makes the alias count as absent, with no error raised.
  report.AliasList().Add("BAD=x");
  // "c" is not in the list; the answer 2 comes from the letter itself after trimming and
  // upper-casing.
  EXPECT_EQ(report.AliasIndex(" c "), 2);
  EXPECT_EQ(report.AliasIndex("Z"), 25);
  EXPECT_EQ(report.AliasIndex("co"), 3);
  EXPECT_EQ(report.AliasIndex(""), -1);
  EXPECT_EQ(report.AliasIndex("  "), -1);
  EXPECT_EQ(report.AliasIndex("TA"), -1);
  EXPECT_EQ(report.AliasIndex("BAD"), -1);
}

// ---- user-defined function lists

TEST(ReportUDFList, RefusedWhileExecutingAndForgottenWhenDestroyed) {
  TTestReport report;
  {
    TVqUDFList list;
    report.SetExecuting(true);
    // The executing check stands before all others, so even a list of the right version is refused
    // during a run.
    EXPECT_EQ(MessageOf<EIllegalFunctionUse>([&] { report.SetUDFList(&list); }),
              "Can't set UDFList while executing report");
    report.SetExecuting(false);
    report.SetUDFList(&list);
    EXPECT_EQ(report.UDFList(), &list);
  }
  // The list was destroyed at the closing brace, and its notification has cleared the pointer.
  EXPECT_EQ(report.UDFList(), nullptr);

  // A report that goes first leaves the list nothing to call.
  TVqUDFList list;
  {
    TTestReport other;
    other.SetUDFList(&list);
  }
}

TEST(ReportUDFList, ListOfAnotherVersionIsRefused) {
  class OldList : public TVqUDFList {
   public:
    // Version is virtual, so overriding it is enough to stand for an older list; the report itself
    // is version 202.
    int Version() const override { return 201; }
  };
  TTestReport report;
  OldList list;
  EXPECT_EQ(MessageOf<EIllegalFunctionUse>([&] { report.SetUDFList(&list); }),
            "TVqRTF version 202 doesn't equal TVqUDFList version 201");
  // A refused list is not stored, not even for a moment that a later call could see.
  EXPECT_EQ(report.UDFList(), nullptr);
}

// ---- the template of a run

TEST(ReportTemplate, LoadsTheWholeFile) {
  TTestReport report;
  report.LoadText("{\\rtf1 abc}");
  // The doubled backslash in the literal is one byte in the file, which makes 11 with both braces
  // and the space.
  EXPECT_EQ(report.TemplateSize(), 11);
  EXPECT_EQ(report.Template(), "{\\rtf1 abc}");
  EXPECT_EQ(report.TemplatePos(), 1);
  report.FreeTemplate();
  EXPECT_EQ(report.TemplateSize(), -1);
  // Freeing leaves the position at 1; with size -1 that already lies past the end.
  EXPECT_TRUE(report.TemplateExhausted());
}

TEST(ReportTemplate, MissingOrUnreadableFilesRaise) {
  TTestReport report;
  const std::string missing = report.Folder().File("none.rtf");
  report.SetInFile(missing);
  EXPECT_EQ(MessageOf<EIOError>([&] { report.LoadTemplate(); }),
            "Can't read report template from file: " + missing);
  // A folder exists, so stat succeeds and the test for a regular file refuses it. That gives the
  // other message than a missing file does.
  report.SetInFile(report.Folder().Path());
  EXPECT_EQ(MessageOf<EIOError>([&] { report.LoadTemplate(); }),
            "Can't read file " + report.Folder().Path());
  // Neither failed load has left a template behind.
  EXPECT_EQ(report.TemplateSize(), -1);
}

TEST(ReportTemplate, CopyTemplateTextStaysInsideTheTemplate) {
  TTestReport report;
  report.LoadText("abcdef");
  TMemoryStream out;
  report.SetTargetStream(&out);
  report.OpenDocument();
  // The start is raised from 0 to 1 and the end cut from 100 to 7, one past the sixth byte, so all
  // six bytes are copied and nothing beyond them.
  report.SetTemplatePos(100);  // PrevPos is still 0: nothing was read yet
  report.CopyTemplateText();
  EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), "abcdef");
  report.ReleaseWorkStreams();
}

// ---- file names and the shell

TEST(ReportFileNames, TickAndRandomDigitsAfterThePrefix) {
  TTestReport report;
  RandomSource random(7);
  report.SetRandomSource(&random);
  report.SetTickSource([] { return uint64_t{0x100001A2B}; });  // the tick counts 32 bits
  // A second source with the same seed foretells the number the report will draw, so the expected
  // name can be built without fixing the random digits in the test.
  const uint32_t expected_random = RandomSource(7).Below(65535);
  // The low 32 bits of the tick are 1A2B, written without leading zeros, while the random part is
  // filled up to four digits. An empty folder adds no slash, and the extension defaults to .doc.
  EXPECT_EQ(report.CreateFileName("", "rep"), Format("rep1A2B%04X.doc", expected_random));

  report.SetTickSource([] { return uint64_t{0}; });
  // Seeding again restarts the sequence, so expected_random holds for the next name too.
  random.Seed(7);
  const std::string dir = report.Folder().Path();
  EXPECT_EQ(report.CreateFileName(dir, "r", "txt"),
            Format("%s/r0%04X.txt", dir.c_str(), expected_random));
  random.Seed(7);
  // A slash that already ends the folder is not doubled, and an empty extension adds no dot.
  EXPECT_EQ(report.CreateFileName(dir + "/", "r", ""),
            Format("%s/r0%04X", dir.c_str(), expected_random));
  random.Seed(7);
  // An extension that brings its own dot gives the same form as "txt" above, which gets one.
  EXPECT_EQ(report.CreateFileName(dir, "r", ".rtf"),
            Format("%s/r0%04X.rtf", dir.c_str(), expected_random));
}

TEST(ReportFileNames, MissingFolderRaises) {
  TTestReport report;
  const std::string missing = report.Folder().File("gone");
  EXPECT_EQ(MessageOf<EIOError>([&] { (void)report.CreateFileName(missing, "rep"); }),
            "CreateFileName: directory " + missing + " does not exist");
}

TEST(ReportShell, OpensThroughTheInjectedOpener) {
  TTestReport report;
  const std::string file = report.Folder().File("out.doc");
  // ShellOpen looks for the file first, so it has to exist. The unnamed stream closes it at the
  // end of this statement.
  std::ofstream(file) << "x";
  // No opener has been set yet, which counts the same as one that fails.
  EXPECT_EQ(report.ShellOpen(file, 1), TVqBaseReport::kShellNoAssociation);
  std::vector<std::string> opened;
  report.SetDocumentOpener([&](const std::string& name) {
    opened.push_back(name);
    return true;
  });
  EXPECT_GT(report.ShellOpen(file, 1), 32);
  EXPECT_EQ(report.ShellOpen(report.Folder().File("none.doc"), 1),
            TVqBaseReport::kShellFileNotFound);
  // A single entry: the missing file was turned away before the opener was called.
  EXPECT_EQ(opened, std::vector<std::string>{file});
  report.SetDocumentOpener([](const std::string&) { return false; });
  EXPECT_EQ(report.ShellOpen(file, 1), TVqBaseReport::kShellNoAssociation);
}

// ---- work streams

TEST(ReportWorkStreams, BodyInATemporaryFileThatGoesAtTheEnd) {
  TTestReport report;
  report.SetOutFile(report.Folder().File("result.doc"));
  report.BeginRecordPass();
  // The record pass has no output yet; the body stream becomes the output one step later.
  EXPECT_EQ(report.CurrentOut(), nullptr);
  ASSERT_NE(report.RowStream(), nullptr);
  report.CreateBodyStream();
  // A copy is needed: ReleaseWorkStreams clears the string that TempFileName refers to, and the
  // name is still wanted to check that the file is gone.
  const std::string body = report.TempFileName();
  EXPECT_THAT(std::filesystem::path(body).filename().string(), StartsWith("vqr"));
  EXPECT_TRUE(std::filesystem::exists(body));
  EXPECT_EQ(report.CurrentOut(), report.BodyStream());
  report.WriteOut("body");
  // From here writes go to the document, so "body" stays in the temporary file and "doc" alone
  // ends up in OutFile.
  report.OpenDocument();
  report.WriteOut("doc");
  report.ReleaseWorkStreams();
  EXPECT_FALSE(std::filesystem::exists(body));
  EXPECT_EQ(report.TempFileName(), "");
  EXPECT_EQ(report.RowStream(), nullptr);
  // Read back after the release, which closes the document; before that its bytes need not be in
  // the file yet.
  std::ifstream in(report.OutFile());
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "doc");
}

TEST(ReportWorkStreams, CallersMemoryStreamGetsAMemoryBodyAndIsRewound) {
  TTestReport report;
  TMemoryStream target;
  // Leaves the position at 3, so the check for 0 after OpenDocument proves the rewind, and "new"
  // then covers the old bytes exactly.
  target.Write("old", 3);
  report.SetTargetStream(&target);
  report.BeginRecordPass();
  report.CreateBodyStream();
  EXPECT_EQ(report.TempFileName(), "");
  EXPECT_NE(dynamic_cast<TMemoryStream*>(report.BodyStream()), nullptr);
  report.OpenDocument();
  EXPECT_EQ(report.CurrentOut(), &target);
  EXPECT_EQ(target.Position(), 0);
  report.WriteOut("new");
  report.ReleaseWorkStreams();
  // Rewound a second time, so the caller can read the result from the start.
  EXPECT_EQ(target.Position(), 0);
  EXPECT_EQ(std::string(target.Bytes().begin(), target.Bytes().end()), "new");
}

TEST(ReportWorkStreams, CallersFileStreamGetsAFileBody) {
  TTestReport report;
  // The kind of the caller's stream decides, not just its presence: a file stream is no
  // TMemoryStream, so the body goes to a temporary file.
  TFileStream target(report.Folder().File("target"), TFileStream::fmCreate);
  report.SetTargetStream(&target);
  report.CreateBodyStream();
  EXPECT_NE(report.TempFileName(), "");
  // CreateBodyStream ran without BeginRecordPass, so the release also has to cope with a run that
  // has no record stream.
  report.ReleaseWorkStreams();
}

TEST(ReportWorkStreams, TemporaryBodyReadsBackWhatWasWritten) {
  TTestReport report;
  report.CreateBodyStream();
  TStream& body = *report.BodyStream();
  report.WriteOut("0123456789");
  EXPECT_EQ(body.Size(), 10);
  // The body is written first and read afterwards through the same stream, so it has to allow both
  // as well as free positioning.
  body.SetPosition(4);
  char buffer[3] = {};
  EXPECT_EQ(body.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "456");
  // Two back from the end of 10 bytes is 8, wherever the read before it stopped.
  EXPECT_EQ(body.Seek(-2, TSeekOrigin::soEnd), 8);
  report.ReleaseWorkStreams();
}

// ---- RTF specifics

TEST(RtfReport, Defaults) {
  TTestReport report;
  EXPECT_EQ(report.OutFile(), "outfile.doc");
  EXPECT_EQ(report.Charset(), 1);
  EXPECT_EQ(report.Lang(), 0);
  EXPECT_EQ(report.Options(), eoGraphicsBinary | eoDotAsColon);
  EXPECT_EQ(report.TrueValue(), "True");
  EXPECT_EQ(report.FalseValue(), "False");
  EXPECT_EQ(report.Version(), 202);
  // The lowest byte is red, so 0x0000FF is pure red and not blue.
  EXPECT_EQ(report.Palette()[1].AsColor(), 0x0000FFu);
  EXPECT_EQ(report.Palette()[15].AsColor(), 0xC0C0C0u);
  EXPECT_EQ(report.Palette()[12].TableEntry(), "\\red0\\green0\\blue128;");
}

TEST(RtfReport, QuoteCharactersPairUp) {
  TTestReport report;
  // In Windows-1252, 0x93 and 0x94 are the curly double quotes and 0xAB and 0xBB the angle quotes.
  // The closing one of each pair can also open a quote, and then closes it itself.
  const struct {
    uint8_t open;
    uint8_t close;
  } pairs[] = {{'"', '"'},   {'\'', '\''}, {'`', '`'},   {'~', '~'},
               {0x93, 0x94}, {0x94, 0x94}, {0xAB, 0xBB}, {0xBB, 0xBB}};
  for (const auto& p : pairs) {
    EXPECT_TRUE(report.IsQuoteOpen(p.open)) << int(p.open);
    EXPECT_TRUE(report.IsQuoteClose(p.open, p.close)) << int(p.open);
    EXPECT_FALSE(report.IsQuoteClose(p.open, 'x')) << int(p.open);
  }
  EXPECT_FALSE(report.IsQuoteOpen('x'));
  // An opening curly quote does not close itself, unlike the straight ones.
  EXPECT_FALSE(report.IsQuoteClose(0x93, 0x93));

  // A literal needs something between its quotes, the matching closing character at the end and
  // none before it: '' and 'a'b' both fail.
  const struct {
    const char* text;
    bool quoted;
  } literals[] = {{"'ab'", true},  {"'a'", true},   {"''", false},       {"'a'b'", false},
                  {"\"x\"", true}, {"'x\"", false}, {"\x93x\x94", true}, {"x'y'", false}};
  for (const auto& l : literals) EXPECT_EQ(report.IsQuotedLiteral(l.text), l.quoted) << l.text;
}

TEST(RtfReport, ColorComponentsMakeOneValue) {
  TVqColor color;
  // Red is the low byte, then green, then blue: 0x123456 splits into 56, 34 and 12.
  color.SetAsColor(0x00123456);
  EXPECT_EQ(color.Red(), 0x56);
  EXPECT_EQ(color.Green(), 0x34);
  EXPECT_EQ(color.Blue(), 0x12);
  EXPECT_EQ(color.AsColor(), 0x123456u);
}

}  // namespace
