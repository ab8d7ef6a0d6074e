// Report runs: the document written to OutFile or a stream with the template's tables, the
// outcome in Successful and ErrorMessage, the datasets' controls given back, the document
// opened through the opener, and what a failed run leaves (nothing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "organizer/reports/merge_test_util.h"

namespace {

namespace fs = std::filesystem;

// Drives whole report runs through report_ with the two-row dataset ca_ and checks what each run
// leaves behind: file or stream contents, status, error text and dataset state. Most tests go
// through Execute, which rewinds ca_, wraps a tag body as an RTF template and returns the raised
// error as "Class: message", or an empty text when the run succeeds. OnFinished adds to finished_,
// so the tests can tell a completed run from a failed one. Handlers set on OnScanRecord act or
// look around in the middle of a run.
class ReportRun : public ::testing::Test {
 protected:
  ReportRun() {
    ca_.SetName("CA");
    ca_.defs = {TFieldDef("ID", ftInteger, 0, false)};
    ca_.Open();
    AddRow(ca_, {{"ID", "1"}});
    AddRow(ca_, {{"ID", "2"}});
    ca_.First();
    out_file_ = report_.Folder().File("report.doc");
    report_.SetOutFile(out_file_);
    report_.OnFinished = [this](TVqBaseReport*) { ++finished_; };
  }

  void UseTemplate(const std::string& body) {
    report_.SetTemplate("{\\rtf1 " + Tags(body) + "}");
  }
  // Rewinds ca_ first because an earlier scan may have moved it; a bare #CA:ID# then reads the
  // first row and gives 1. Tests that call report_.Execute directly do without this rewind and see
  // exceptions unconverted.
  std::string Execute(const std::string& body) {
    ca_.First();
    UseTemplate(body);
    return ErrorOf([&] { report_.Execute({&ca_}); });
  }

  // Declared before report_, so it is destroyed after the report that has been using it.
  TTestDataSet ca_;
  TMergeReport report_;
  std::string out_file_;
  int finished_ = 0;
};

}  // namespace

TEST_F(ReportRun, ADocumentGetsTheTemplatesTablesAndTheEnginesComment) {
  // Before the first run ErrorMessage already reads "No errors.", so the message alone does not
  // show that a run succeeded; Successful does.
  EXPECT_FALSE(report_.Successful());
  EXPECT_EQ(report_.ErrorMessage(), "No errors.");
  report_.SetTemplate(
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\info{\\title Items}}\\pard\\f0 " +
      Tags("#SCAN(CA)##CA:ID#\\par #ENDSCAN#}"));
  report_.Execute({&ca_});
  // The font and colour tables come through unchanged, the comment group is added inside the
  // existing info group after the title, and the scan body appears once per row, for IDs 1 and 2.
  EXPECT_EQ(FileText(out_file_),
            "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}"
            "{\\colortbl;\\red255\\green0\\blue0;}"
            "{\\info{\\title Items}{\\comment Written by the Kestrum report engine}}"
            "\\pard\\f0 \\lang0 1\\par \\lang0 2\\par }");
  EXPECT_TRUE(report_.Successful());
  EXPECT_EQ(report_.ErrorMessage(), "No errors.");
  EXPECT_EQ(finished_, 1);
  EXPECT_FALSE(report_.Executing());
}

TEST_F(ReportRun, AFailedRunLeavesNoDocumentAndPassesItsErrorOn) {
  // An older document is put in place so that its absence after the failure shows that it was
  // removed, not merely that no file was written.
  std::ofstream(out_file_) << "the last document";
  EXPECT_EQ(Execute("#ENDSCAN#"),
            "EIllegalScanUse: Error: Endscan must be after scan: ENDSCAN");
  EXPECT_FALSE(fs::exists(out_file_));
  EXPECT_FALSE(report_.Successful());
  // ErrorMessage holds the bare message; the class name in front of it in the line above comes
  // from ErrorOf.
  EXPECT_EQ(report_.ErrorMessage(), "Error: Endscan must be after scan: ENDSCAN");
  EXPECT_FALSE(report_.Executing());
  // OnFinished does not fire for a failed run.
  EXPECT_EQ(finished_, 0);

  // A failure in pass 2 frees the temporary body file as well.
  std::string body_file;
  // The name has to be caught while the run is going on, since TempFileName is empty again once it
  // ends. The scan stands before the failing SUM in the template, so the handler has been called
  // by then.
  report_.OnScanRecord = [&](TVqScanInfo&) { body_file = report_.TempFileName(); };
  EXPECT_EQ(Execute("#SCAN(CA)##ENDSCAN##SUM(Missing,T)#"),
            "EIllegalFunctionUse: Illegal function use: SUM(Missing,T) - report variable Missing "
            "not found");
  // Without this check an empty name would pass the next one, because no file exists under an
  // empty path.
  ASSERT_FALSE(body_file.empty());
  EXPECT_FALSE(fs::exists(body_file));
  EXPECT_TRUE(report_.TempFileName().empty());
  EXPECT_FALSE(fs::exists(out_file_));

  // The next run starts afresh.
  EXPECT_EQ(Execute("#CA:ID#"), "");
  EXPECT_TRUE(report_.Successful());
  EXPECT_EQ(report_.ErrorMessage(), "No errors.");
  EXPECT_FALSE(fs::exists(body_file));
  EXPECT_EQ(FileText(out_file_), "{\\rtf1 \\lang0 1}");
}

TEST_F(ReportRun, TemplatesThatCannotBeRead) {
  // Text that does not start as RTF is refused with a format error, whereas the missing file
  // further down gives an I/O error that names the path.
  report_.SetTemplate("Dear reader");
  EXPECT_EQ(ErrorOf([&] { report_.Execute({&ca_}); }), "EBadRtfFormat: Template is not RTF file.");
  EXPECT_EQ(report_.ErrorMessage(), "Template is not RTF file.");
  report_.SetInFile(report_.Folder().File("none.rtf"));
  EXPECT_EQ(ErrorOf([&] { report_.Execute({&ca_}); }),
            "EIOError: Can't read report template from file: " + report_.Folder().File("none.rtf"));
}

TEST_F(ReportRun, ADocumentThatCannotBeCreatedFailsTheRun) {
  // The folder "gone" is not created by the test, so the output file has nowhere to go.
  report_.SetOutFile(report_.Folder().File("gone/report.doc"));
  const std::string error = Execute("#CA:ID#");
  // rfind with position 0 is a starts-with test: it returns 0 just when the error begins with this
  // prefix. The text after the quoted file name is left open.
  EXPECT_EQ(error.rfind("Exception: Cannot create file \"" + report_.Folder().File("gone/report.doc") +
                            "\". ",
                        0),
            0u)
      << error;
  EXPECT_FALSE(report_.Successful());
}

TEST_F(ReportRun, DatasetsGetTheirControlsBack) {
  TTestDataSet other;
  other.SetName("OTHER");
  other.defs = {TFieldDef("ID", ftInteger, 0, false)};
  other.Open();
  // The controls are disabled once before the run, so the run has to add its own disabling and
  // take back no more than that.
  ca_.DisableControls();
  std::vector<bool> during;
  report_.OnScanRecord = [&](TVqScanInfo&) {
    // Recorded in the middle of the scan, because after the run the disabling can no longer be
    // seen.
    during = {ca_.ControlsDisabled(), other.ControlsDisabled()};
  };
  UseTemplate("#SCAN(CA)##ENDSCAN#");
  // other is passed twice; the check below that its controls are enabled shows that disabling and
  // enabling balance for a repeated dataset too.
  report_.Execute({&ca_, &other, &other});
  EXPECT_EQ(during, (std::vector<bool>{true, true}));
  EXPECT_TRUE(ca_.ControlsDisabled());
  EXPECT_FALSE(other.ControlsDisabled());
  // One EnableControls undoes the one DisableControls made above, which shows that the run left
  // the nesting depth as it found it.
  ca_.EnableControls();
  EXPECT_FALSE(ca_.ControlsDisabled());

  // Also after a failure.
  UseTemplate("#SCAN(CA)##ENDSCAN##SUM(Missing,T)#");
  // The scan completes and SUM then fails, so the controls must be given back while the exception
  // is on its way out.
  EXPECT_THROW(report_.Execute({&ca_, &other}), EIllegalFunctionUse);
  EXPECT_FALSE(ca_.ControlsDisabled());
  EXPECT_FALSE(other.ControlsDisabled());

  // Without DisableControls the run leaves them alone.
  report_.SetDisableControls(false);
  UseTemplate("#SCAN(CA)##ENDSCAN#");
  report_.Execute({&ca_, &other});
  // during still held true for both from the run before, so this also proves that the handler was
  // called again.
  EXPECT_EQ(during, (std::vector<bool>{false, false}));
}

TEST_F(ReportRun, DocumentsWrittenToAStream) {
  std::ofstream(out_file_) << "the last document";
  TMemoryStream stream;
  // The old content is 1000 bytes and the new document 16, so a stream that was overwritten but
  // not shortened would show a tail of x characters.
  const std::string old(1000, 'x');
  stream.WriteBuffer(old.data(), static_cast<int64_t>(old.size()));
  // Starting in the middle shows that the document goes to the beginning of the stream and not to
  // its current position.
  stream.SetPosition(500);
  UseTemplate("#CA:ID#");
  report_.ExecuteToStream({&ca_}, stream);
  // The document replaces what the stream held, and the stream stands at its start.
  EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), "{\\rtf1 \\lang0 1}");
  EXPECT_EQ(stream.Position(), 0);
  // A run into a stream also leaves no earlier document under OutFile.
  EXPECT_FALSE(fs::exists(out_file_));
  EXPECT_TRUE(report_.Successful());
  // The report lets go of the caller's stream after the run, so the stream may be destroyed before
  // the report.
  EXPECT_EQ(report_.TargetStream(), nullptr);

  // A stream of another kind takes the body through a temporary file.
  TFileStream file(report_.Folder().File("stream.rtf"), TFileStream::fmCreate);
  report_.ExecuteToStream({&ca_}, file);
  // Read while the file stream is still open, so the document must have reached the file by the
  // time the run returns.
  EXPECT_EQ(FileText(report_.Folder().File("stream.rtf")), "{\\rtf1 \\lang0 1}");
  EXPECT_EQ(file.Position(), 0);
}

TEST_F(ReportRun, OpeningTheDocument) {
  std::vector<std::string> opened;
  // Captured by reference, so changing it later makes the opener already installed report failure.
  bool opens = true;
  report_.SetDocumentOpener([&](const std::string& file) {
    opened.push_back(file);
    return opens;
  });
  UseTemplate("#CA:ID#");
  report_.ExecuteOpen({&ca_}, 1);
  EXPECT_EQ(opened, (std::vector<std::string>{out_file_}));
  EXPECT_EQ(finished_, 1);

  opens = false;
  // The opener returns just a bool; the reason in the message is the text that ShellErrorText
  // gives for code 31.
  EXPECT_EQ(ErrorOf([&] { report_.ExecuteOpen({&ca_}, 1); }),
            "EIOError: Failed to open report results. Error message: There is no application "
            "associated with the given filename extension.");
  // The document itself was written.
  EXPECT_EQ(FileText(out_file_), "{\\rtf1 \\lang0 1}");
  // A failed opening counts as a failed run although the document stays on disk, and finished_
  // keeps the 1 from the first run.
  EXPECT_FALSE(report_.Successful());
  EXPECT_EQ(finished_, 1);
}

TEST_F(ReportRun, ShellErrorTexts) {
  // Codes 1 and 12 lie between known ones and stand for the codes without a text of their own,
  // which give "Reason unknown."
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "The operating system is out of memory or resources."},
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied access to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
      {26, "A sharing violation occurred."},
      {27, "The filename association is incomplete or invalid."},
      {28, "The DDE transaction could not be completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30,
       "The DDE transaction could not be completed because other DDE transactions were being "
       "processed."},
      {31, "There is no application associated with the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {1, "Reason unknown."},
      {12, "Reason unknown."},
  };
  for (const auto& c : cases) EXPECT_EQ(TVqRTF::ShellErrorText(c.code), c.text) << c.code;
}

TEST_F(ReportRun, AHandlerCannotStartTheReportAgainWhileItRuns) {
  // The inner Execute raises inside the handler, and the exception passes through the outer run
  // and ends it as well.
  report_.OnScanRecord = [&](TVqScanInfo&) { report_.Execute({&ca_}); };
  const std::string error = Execute("#SCAN(CA)##CA:ID##ENDSCAN#");
  EXPECT_NE(error.find("A report cannot run while it is running"), std::string::npos) << error;
  EXPECT_FALSE(report_.Executing());
  EXPECT_FALSE(fs::exists(out_file_));
  // With the handler gone the same template runs, so the refused inner call has not left the
  // report marked as running.
  report_.OnScanRecord = nullptr;
  EXPECT_EQ(Execute("#SCAN(CA)##CA:ID##ENDSCAN#"), "");
}

TEST_F(ReportRun, TheFunctionListCannotChangeDuringARun) {
  TVqUDFList other;
  // The refusal raises inside the handler and so fails the run; the same call is accepted once the
  // run is over.
  report_.OnScanRecord = [&](TVqScanInfo&) { report_.SetUDFList(&other); };
  EXPECT_EQ(Execute("#SCAN(CA)##ENDSCAN#"),
            "EIllegalFunctionUse: Can't set UDFList while executing report");
  report_.OnScanRecord = nullptr;
  report_.SetUDFList(&other);
  EXPECT_EQ(report_.UDFList(), &other);
}
