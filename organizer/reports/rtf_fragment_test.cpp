// The RTF fragment converter: fragments in, report body text out, with the report's font,
// colour and style tables merged.
#include "organizer/reports/rtf_fragment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "organizer/reports/report_test_util.h"

namespace {

// The report's three lists as they stand before a conversion, one table entry per line in the form
// the matching Load accepts. An empty list means the report brings no entry of that kind.
struct Tables {
  std::vector<std::string> fonts, colors, styles;
};

// Clears the lists first, so the report holds exactly the given lines. Their order matters for
// colours, whose number is their position in the list.
void SetTables(TVqBaseRTFReport& report, const Tables& tables) {
  report.FontList().Clear();
  report.ColorList().Clear();
  report.StyleList().Clear();
  for (const std::string& line : tables.fonts) report.FontList().Add(line);
  for (const std::string& line : tables.colors) report.ColorList().Add(line);
  for (const std::string& line : tables.styles) report.StyleList().Add(line);
}

// Converts against the caller's report, which keeps the merged lists afterwards. A second call on
// the same report therefore starts from what the first one left, and a test can inspect the lists
// between calls.
std::string Convert(TVqBaseRTFReport& report, const std::string& fragment) {
  TMemoryStream out;
  WriteRtfText(report, out, fragment);
  return std::string(out.Bytes().begin(), out.Bytes().end());
}

// Uses a new report for each call, so nothing merged by one case can change the numbers of the
// next. The merged lists are gone on return; only the text can be checked.
std::string Convert(const Tables& tables, const std::string& fragment) {
  TTestReport report;
  SetTables(report, tables);
  return Convert(report, fragment);
}

// The numbers cross those of the first case's fragment: its \f0 is Serif and becomes \f4, its \f1
// is Mono and becomes \f0. Its \deff1 therefore makes \plain come out as \plain\f0.
const Tables kMonoSerif = {{"{\\f0\\fnil Mono;}", "{\\f4\\froman Serif;}"}, {}, {}};

}  // namespace

TEST(RtfFragment, FragmentsInAndOut) {
  const struct {
    Tables tables;
    const char* in;
    // The exact bytes expected. The \rtf1 word goes, but the braces of the outermost group stay.
    const char* out;
  } cases[] = {
      // Fonts are renumbered to the report's, \plain takes the mapped default font.
      {kMonoSerif, "{\\rtf1\\deff1{\\fonttbl{\\f0\\froman Serif;}{\\f1\\fnil Mono;}}\\f0 a\\plain b}",
       "{\\f4 a\\plain\\f0 b}"},
      // Colours likewise; the automatic first entry maps to itself.
      {{{}, {";", "\\red9\\green9\\blue9;"}, {}},
       "{\\rtf1{\\colortbl;\\red0\\green128\\blue0;\\red9\\green9\\blue9;}\\cf1 x\\cf2 y}",
       "{\\cf2 x\\cf1 y}"},
      // A brace the fragment did not open is not written; groups left open are closed.
      {{}, "{\\rtf1 a}}b", "{a}b"},
      {{}, "{\\rtf1 {\\b x", "{{\\b x}}"},
      {{}, "}}{\\b x}", "{\\b x}"},
      // A dropped word leaves its neighbours apart.
      {{}, "{\\rtf1 \\b\\strike x}", "{\\b x}"},
      {{}, "{\\rtf1 \\b\\strike  x}", "{\\b  x}"},
      {{}, "{\\rtf1 {\\b\\pict 0102}}", "{{\\b 0102}}"},
      {{}, "{\\rtf1 \\fs24\\super 5}", "{\\fs24 5}"},
      {{}, "{\\rtf1 \\b{\\header x}y}", "{\\b y}"},
      {{}, "{\\rtf1 \\b{\\*\\foo x}y}", "{\\b{\\*x}y}"},
      // A field keeps its result only, an object its \result, each in a group of its own.
      {{}, "{\\rtf1 a{\\field{\\*\\fldinst INCLUDETEXT \"f\"}{\\fldrslt b}}c}", "{a{b}c}"},
      {{}, "{\\rtf1 {\\field\\flddirty{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt {\\ul y}}}}",
       "{{{\\ul y}}}"},
      {{}, "{\\rtf1 {\\field{\\*\\fldinst A}{\\fldrslt x{\\field{\\*\\fldinst B}{\\fldrslt y}}}}}",
       "{{x{y}}}"},
      {{}, "{\\rtf1 {\\object\\objemb{\\*\\objdata 0102}{\\result {\\b r}}}z}", "{{{\\b r}}z}"},
      {{}, "{\\rtf1 {\\field{\\*\\fldinst DDEAUTO x}}z}", "{z}"},
      {{}, "{\\rtf1 {\\*\\fldinst DDEAUTO x}z}", "{z}"},
      {{}, "{\\rtf1 {\\b\\field x}}", "{{\\b x}}"},
      // \binN: outside a copied group its payload goes; inside a picture it is copied.
      {{}, "{\\rtf1 a\\bin3 }}}b}", "{ab}"},
      {{}, "{\\rtf1 {\\pict\\bin2 }}}x}", "{{\\pict\\bin2 }}}x}"},
      {{}, "{\\rtf1 {\\*\\shppict{\\pict 01}}x}", "{{\\*\\shppict{\\pict 01}}x}"},
      // Skipped groups, and words that are not in the table.
      {{}, "{\\rtf1 {\\header H}{\\info{\\title T}}x\\line y\\page z}", "{xyz}"},
      {{}, "{\\rtf1 {\\*\\bkmkstart x}y}", "{{\\*\\bkmkstart x}y}"},
      {{}, "{\\rtf1 {\\*\\generator Foo;}x}", "{{\\*Foo;}x}"},
      {{}, "{\\rtf1 \\fs24x}", "{\\fs24 x}"},
      {{}, "{\\rtf1 \\'e9\\~\\{\\}\\\\\\-}", "{\\'e9\\~\\{\\}\\\\\\-}"},
      // What ends the conversion early.
      {{}, "{\\rtf1 a\\_b}", "{a}"},
      {{}, "{\\rtf1 a\\'e", "{a}"},
      {{}, "{\\rtf1 a{\\pict 01", "{a}"},
      {{}, "", ""},
  };
  // EXPECT_EQ lets the remaining cases run after a failure, and the streamed fragment tells which
  // case failed.
  for (const auto& c : cases) EXPECT_EQ(Convert(c.tables, c.in), c.out) << c.in;
}

TEST(RtfFragment, NulEndsTheConversion) {
  // The length 11 is needed to get the NUL and the "b}" behind it into the string. Without it the
  // string would end at the NUL, and the same "{a}" would come out merely because the input ended
  // there.
  EXPECT_EQ(Convert(Tables{}, std::string("{\\rtf1 a\0b}", 11)), "{a}");
}

TEST(RtfFragment, LastParagraphMarkBecomesCarriageReturns) {
  TTestReport report;
  report.FontList().Add("{\\f0\\fswiss Arial;}");
  EXPECT_EQ(Convert(report, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hello\\par}"),
            "{\\f0\\fs20 Hello\r\r\r\r}");
  EXPECT_EQ(Lines(report.FontList()), std::vector<std::string>{"{\\f0\\fswiss Arial;}"});
  // Only the last mark is blanked; the earlier \par stays. Five carriage returns replace five
  // bytes, the four of "\par" and its delimiting space, so the output keeps its length.
  EXPECT_EQ(Convert(report, "{\\rtf1 a\\par b\\par }"), "{a\\par b\r\r\r\r\r}");
  // The mark stands right after a group's brace: only its own bytes are blanked.
  EXPECT_EQ(Convert(report, "{\\rtf1 a{\\par}}"), "{a{\r\r\r\r}}");
}

TEST(RtfFragment, NewFontsTakeTheNextNumber) {
  TTestReport report;
  SetTables(report, {{"{\\f0\\fswiss Arial;}", "{\\f3\\fnil Courier;}"}, {}, {}});
  // The highest report number is 3, so Times becomes 4 although 1 and 2 are unused. \pnf refers to
  // the same font table and must follow the same map.
  EXPECT_EQ(Convert(report, "{\\rtf1{\\fonttbl{\\f0\\froman Times;}}\\f0 x\\pnf0 y}"),
            "{\\f4 x\\pnf4 y}");
  EXPECT_EQ(Lines(report.FontList()),
            (std::vector<std::string>{"{\\f0\\fswiss Arial;}", "{\\f3\\fnil Courier;}",
                                      "{\\f4\\froman Times;}"}));
}

TEST(RtfFragment, ColoursMergeIntoTheReportList) {
  TTestReport report;
  SetTables(report, {{}, {";", "\\red0\\green0\\blue255;"}, {}});
  // The empty first entry equals the report's entry 0, so \cb0 keeps its number. Red is not in the
  // report and is appended at position 2, which both \cf1 and \highlight1 must then name.
  EXPECT_EQ(Convert(report,
                    "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 r\\highlight1 h\\cb0 c}"),
            "{\\cf2 r\\highlight2 h\\cb0 c}");
  EXPECT_EQ(Lines(report.ColorList()),
            (std::vector<std::string>{";", "\\red0\\green0\\blue255;", "\\red255\\green0\\blue0;"}));
}

TEST(RtfFragment, StylesMergeOrJoinAndTheirReferencesAreRenumbered) {
  TTestReport report;
  SetTables(report,
            {{"{\\f0\\fswiss Arial;}"},
             {";", "\\red0\\green0\\blue255;"},
             {"{\\ql \\snext0 Normal;}", "{\\s1\\b \\sbasedon0 \\snext0 Heading;}"}});
  // Normal equals the report's style 0 and joins it. Code is based on another style, so it is
  // added, as 2, and its own \snext3 must turn into \snext2. Em takes 3, because character styles
  // share one number sequence with paragraph styles. Inside Code, \f0 becomes \f1 and \cf1 becomes
  // \cf2, the numbers Mono and red received in the report.
  const std::string fragment =
      "{\\rtf1{\\fonttbl{\\f0\\fnil Mono;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\stylesheet{\\ql \\snext0 Normal;}{\\s3\\f0\\cf1 \\sbasedon0 \\snext3 Code;}"
      "{\\*\\cs4 \\i Em;}}\\s3 a\\cs4 b\\s0 c}";
  EXPECT_EQ(Convert(report, fragment), "{\\s2 a\\cs3 b\\s0 c}");
  EXPECT_EQ(Lines(report.StyleList()),
            (std::vector<std::string>{"{\\s0\\ql \\snext0 Normal;}",
                                      "{\\s1\\b \\sbasedon0 \\snext0 Heading;}",
                                      "{\\s2\\f1\\cf2 \\sbasedon0 \\snext2 Code;}",
                                      "{\\*\\cs3 \\i Em;}"}));
}

TEST(RtfFragment, InsideATableRowTheTableWordsGive) {
  TTestReport report;
  // In a row of the template, the fragment's own row and cell words would break that row, so they
  // go and \row turns into \line. \pard would also clear \intbl and take the text out of the row,
  // so explicit paragraph settings replace it.
  report.SetInTable(1);
  EXPECT_EQ(Convert(report, "{\\rtf1 \\trowd\\cellx100\\intbl\\pard x\\cell y\\row \\clcbpat2 z}"),
            "{\\ql \\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 "
            "\\cgrid xy\\line z}");
  report.SetInTable(0);
  // Outside a row the same words pass through. \clcbpat2 keeps its 2, as the fragment has no
  // colour table to map it.
  EXPECT_EQ(Convert(report, "{\\rtf1 \\trowd\\cellx100\\intbl\\pard x\\cell y\\row \\clcbpat2 z}"),
            "{\\trowd\\cellx100\\intbl\\pard x\\cell y\\row \\clcbpat2 z}");
}

TEST(RtfFragment, AWordThatNeedsANumberAndHasNoneFails) {
  TTestReport report;
  // The empty quotes in the message are the missing parameter: a space follows \cf directly.
  EXPECT_EQ(MessageOf<EConvertError>([&] { Convert(report, "{\\rtf1 \\cf x}"); }),
            "'' is not a valid integer value");
}

TEST(RtfFragment, TheListsAreRebuiltFromWhatTheTablesAccept) {
  TTestReport report;
  // One entry per list breaks its form: "bad font" does not start with "{\f", "no semicolon" lacks
  // the final ";", and "{x}" does not end with ";}".
  SetTables(report, {{"{\\f0\\fswiss Arial;}", "bad font"},
                     {";", "no semicolon"},
                     {"{Normal;}", "{\\s1 Head;}", "{x}"}});
  // An empty fragment writes no text, yet the report's lists are still loaded and written back.
  EXPECT_EQ(Convert(report, ""), "");
  EXPECT_EQ(Lines(report.FontList()), std::vector<std::string>{"{\\f0\\fswiss Arial;}"});
  EXPECT_EQ(Lines(report.ColorList()), std::vector<std::string>{";"});
  // A style without a style word counts as paragraph style 0 and is written back with an explicit
  // \s0.
  EXPECT_EQ(Lines(report.StyleList()),
            (std::vector<std::string>{"{\\s0Normal;}", "{\\s1 Head;}"}));
}

TEST(RtfFragment, FromAStream) {
  TTestReport report;
  TMemoryStream source;
  const std::string fragment = "{\\rtf1 \\b x\\par}";
  source.WriteBuffer(fragment.data(), static_cast<int64_t>(fragment.size()));
  TMemoryStream out;
  // Output already in the stream must survive, and the carriage returns must land on the mark's
  // place counted from the stream's start. The source was left at its end by the write above, so
  // the converter has to rewind it.
  out.WriteBuffer("<<", 2);
  WriteRtfStream(report, out, source);
  EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), "<<{\\b x\r\r\r\r}");
}

TEST(RtfFragment, KeywordTableIsSortedAndComplete) {
  ASSERT_EQ(std::size(kVqKeywords), 326u);
  for (size_t i = 0; i < std::size(kVqKeywords); ++i) {
    if (i > 0) {
      // Strictly less, so a duplicate word fails as well as a misplaced one.
      EXPECT_LT(std::strcmp(kVqKeywords[i - 1].Word, kVqKeywords[i].Word), 0) << i;
    }
    // FindWord must return the entry's own index, since callers use it to reach the action and
    // code.
    EXPECT_EQ(TVqStream::FindWord(kVqKeywords[i].Word), static_cast<int>(i));
  }
  EXPECT_EQ(TVqStream::FindWord("\\PAR"), TVqStream::FindWord("\\par"));
  EXPECT_EQ(TVqStream::FindWord("\\strike"), -1);
  EXPECT_EQ(TVqStream::FindWord("\\zzz"), -1);
}

TEST(RtfFragment, ReplacementTableMapsOrKeeps) {
  TVQReplTable table;
  EXPECT_EQ(table.Map(7), 7);
  // The pairs are added out of order and include a negative source, so Map has to find them
  // whatever the order of the Add calls.
  table.Add(9, 1);
  table.Add(2, 5);
  table.Add(-1, 3);
  EXPECT_EQ(table.Map(2), 5);
  EXPECT_EQ(table.Map(9), 1);
  EXPECT_EQ(table.Map(-1), 3);
  // 4 lies between the sources 2 and 9 but has no pair, so it must come back unchanged rather than
  // take a neighbour's target.
  EXPECT_EQ(table.Map(4), 4);
}
