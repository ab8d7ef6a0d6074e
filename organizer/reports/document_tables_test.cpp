// Document tables: the template's tables read in pass 1, their places in the body, colours
// added on the way, and the assembled document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/report_test_util.h"

namespace {

// Runs small RTF templates through the report's passes and compares the recovered tables, the body
// left without them and the assembled document with exact expected strings. Each test builds its
// own report, so no state passes between them; settings and added colours go in before RunPasses,
// and the lists and output positions are read after it. The last test works the streams by hand
// instead, to show the assembly step alone.
const std::string kTables =
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset238 Times;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}";

// The report's default character set is written as the Windows-1252 one, the code page of
// every value: a word processor would take "the default" for its own system's.
TEST(DocumentTables, TablesComeBackInTheirOrderWithTheCharsetOfTheDocumentsText) {
  TTestReport report;
  report.LoadText("{\\rtf1\\ansi" + kTables + "\\pard body\\par}");
  const TPassResult result = RunPasses(report);
  // The body keeps no trace of the three tables; they reach the document only when it is assembled
  // from the lists and the recorded positions.
  EXPECT_EQ(result.body, "{\\rtf1\\ansi\\pard body\\par}");
  EXPECT_EQ(result.document,
            "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 "
            "Times;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}\\pard "
            "body\\par}");
  // The lone semicolon is the empty entry at index 0, so red is colour 1.
  EXPECT_EQ(Lines(report.ColorList()), (std::vector<std::string>{";", "\\red255\\green0\\blue0;"}));
  EXPECT_EQ(Lines(report.StyleList()), std::vector<std::string>{"{\\s0 Normal;}"});
  EXPECT_EQ(report.FontList().Count(), 2);
  std::vector<int32_t> kinds;
  for (const TVqOutTab& tab : report.OutTabs()) kinds.push_back(tab.Kind);
  // One entry per table in template order, then a closing entry of kind 0 whose end is the body's
  // size, so that the text after the last table is covered too.
  EXPECT_EQ(kinds, (std::vector<int32_t>{rkFontTable, rkColorTable, rkStyleSheet, 0}));
  EXPECT_EQ(report.OutTabs().back().To, static_cast<int32_t>(result.body.size()));
  EXPECT_EQ(report.HasFontTable() + report.HasColorTable() + report.HasStyleSheet(), 3);
  EXPECT_EQ(report.HasInfo(), 0);
}

// Both 0 and 12 become 204, but a font without \fcharset is left without one. The line break
// between two entries belongs to neither and is dropped.
TEST(DocumentTables, FontsTakeTheCharsetSetOnTheReport) {
  TTestReport report;
  report.SetCharset(204);
  report.LoadText(
      "{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}\r\n{\\f1 B;}{\\f2\\fcharset12\\fprq2 C;}}}");
  RunPasses(report);
  EXPECT_EQ(Lines(report.FontList()),
            (std::vector<std::string>{"{\\f0\\fcharset204 A;}", "{\\f1 B;}",
                                      "{\\f2\\fcharset204\\fprq2 C;}"}));
}

TEST(DocumentTables, ColourTableEntriesBecomeLines) {
  TTestReport report;
  report.LoadText("{\\rtf1{\\colortbl ;\\red1\\green2\\blue3;\r\n\\red4\\green5\\blue6;}\\cf2 x}");
  const TPassResult result = RunPasses(report);
  EXPECT_EQ(Lines(report.ColorList()),
            (std::vector<std::string>{";", "\\red1\\green2\\blue3;", "\\red4\\green5\\blue6;"}));
  // Two colours against three lines in the list: the empty entry at index 0 is not counted here.
  ASSERT_EQ(report.TemplateColors().size(), 2u);
  // Red is the lowest byte: 4, 5 and 6 give 0x060504.
  EXPECT_EQ(report.TemplateColors()[1].AsColor(), 0x060504u);
  EXPECT_EQ(result.document,
            "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;\\red4\\green5\\blue6;}\\cf2 x}");
}

// The missing green becomes 0; the search for a component has to end at the entry's semicolon, or
// the 2 of the following colour would be taken.
TEST(DocumentTables, ColourEntryWithoutAComponentDoesNotBorrowTheNextOne) {
  TTestReport report;
  report.LoadText("{\\rtf1{\\colortbl;\\red10\\blue20;\\red1\\green2\\blue3;}}");
  RunPasses(report);
  EXPECT_EQ(Lines(report.ColorList()),
            (std::vector<std::string>{";", "\\red10\\green0\\blue20;", "\\red1\\green2\\blue3;"}));
}

TEST(DocumentTables, ColoursAddedWithoutATemplateTableFollowTheFontTable) {
  TTestReport report;
  report.LoadText("{\\rtf1{\\fonttbl{\\f0 A;}}x}");
  // The result is the colour's index in the table. Adding the same text again returns the same
  // index, and the bare semicolon is the entry at 0.
  EXPECT_EQ(report.AddColor("\\red1\\green2\\blue3;"), 1);
  EXPECT_EQ(report.AddColor("\\red1\\green2\\blue3;"), 1);
  EXPECT_EQ(report.AddColor("\\red0\\green0\\blue0;"), 2);
  EXPECT_EQ(report.AddColor(";"), 0);
  const TPassResult result = RunPasses(report);
  EXPECT_EQ(
      result.document,
      "{\\rtf1{\\fonttbl{\\f0 A;}}{\\colortbl;\\red1\\green2\\blue3;\\red0\\green0\\blue0;}x}");
}

// A colour is added, yet the only output position is the closing one of kind 0, so there is no
// place to insert a table and the template comes out unchanged.
TEST(DocumentTables, TemplateWithoutFontTableGetsNoColourTableEither) {
  TTestReport report;
  report.LoadText("{\\rtf1 x}");
  report.AddColor("\\red1\\green2\\blue3;");
  const TPassResult result = RunPasses(report);
  EXPECT_EQ(result.document, "{\\rtf1 x}");
  ASSERT_EQ(report.OutTabs().size(), 1u);
  EXPECT_EQ(report.OutTabs()[0].Kind, 0);
}

// An escaped brace is text and must not change the nesting depth: the font name is "A}" and the
// title "T{", and each entry still ends at its own closing brace.
TEST(DocumentTables, InformationGroupAndEscapedBracesSurvive) {
  TTestReport report;
  report.LoadText("{\\rtf1{\\fonttbl{\\f0 A\\}b;}}{\\info{\\title T\\{}{\\author A}}x}");
  const TPassResult result = RunPasses(report);
  EXPECT_EQ(Lines(report.FontList()), std::vector<std::string>{"{\\f0 A\\}b;}"});
  EXPECT_EQ(Lines(report.InfoList()), (std::vector<std::string>{"{\\title T\\{}", "{\\author A}"}));
  EXPECT_EQ(result.document, "{\\rtf1{\\fonttbl{\\f0 A\\}b;}}{\\info{\\title T\\{}{\\author A}}x}");
}

// A colour or font entry that breaks off, lacks a number or has a component above 255 raises an
// error. A font table missing just its outer brace passes, as does a style sheet cut inside an
// entry.
TEST(DocumentTables, TablesCutOffByTheEnd) {
  const struct {
    std::string rtf;
    std::string message;  // empty: no error
  } cases[] = {
      {"{\\rtf1{\\colortbl;\\red255", "Can't read color table from input file"},
      {"{\\rtf1{\\colortbl;\\red\\green1\\blue1;}}", "Can't read color table from input file"},
      {"{\\rtf1{\\colortbl;\\red256\\green1\\blue1;}}", "Can't read color table from input file"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;", "Can't read font table from input file"},
      {"{\\rtf1{\\fonttbl{\\f0\\fcharset Arial;}}}", "Can't read font table from input file"},
      {"{\\rtf1{\\fonttbl{\\f0 A;}", ""},
      {"{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 Cut", ""},
  };
  for (const auto& c : cases) {
    TTestReport report;
    report.LoadText(c.rtf);
    // Stays empty unless the format error is raised, so one comparison serves both the failing and
    // the passing rows.
    std::string message;
    try {
      RunPasses(report);
    } catch (const EBadRtfFormat& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.message) << c.rtf;
  }
}

// Without a template or a pass there are no recorded positions, and the whole body must still
// reach the target stream. The calls keep the order of a real run: body stream, text, document,
// assembly, release.
TEST(DocumentTables, NothingRecordedCopiesTheWholeBody) {
  TTestReport report;
  TMemoryStream document;
  report.SetTargetStream(&document);
  report.CreateBodyStream();
  report.WriteOut("whole body");
  report.OpenDocument();
  report.AssembleDocument();
  EXPECT_EQ(std::string(document.Bytes().begin(), document.Bytes().end()), "whole body");
  report.ReleaseWorkStreams();
}

}  // namespace
