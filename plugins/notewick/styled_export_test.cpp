// HTML and RTF export of highlighted text.
#include "plugins/notewick/styled_export.h"

#include <gtest/gtest.h>

namespace {

// "int x; // <a & b>" with the keyword bold blue and the comment italic green.
TStyledText Sample() {
  TStyledText text;
  text.Text = "int x; // <a & b>\r\nnext {\\}\n";
  text.FontName = "Courier New";
  text.FontSize = 11;
  const TTextStyle keyword{0x0000FF, true, false, false};
  const TTextStyle comment{0x008000, false, true, false};
  // The keyword is bytes 0 to 2; the comment starts after "int x; " at byte 7, and its 10 bytes
  // stop before the CR LF, which leaves the line break in the unstyled part.
  AppendRun(text, 0, 3, keyword);
  AppendRun(text, 7, 10, comment);
  return text;
}

TEST(StyledExportTest, AdjacentRunsOfOneStyleAreJoined) {
  TStyledText text;
  text.Text = "abcdef";
  const TTextStyle red{0xFF0000};
  AppendRun(text, 0, 2, red);
  AppendRun(text, 2, 1, red);
  // The joined run ends at 3, so a start of 4 leaves byte 3 between them.
  AppendRun(text, 4, 1, red);  // not adjacent
  // A run of no length is ignored, even in another style.
  AppendRun(text, 5, 0, TTextStyle());
  ASSERT_EQ(text.Runs.size(), 2u);
  EXPECT_EQ(text.Runs[0].Length, 3u);
  EXPECT_EQ(text.Runs[1].Start, 4u);
}

TEST(StyledExportTest, HtmlIsAPreformattedPageWithEscapedText) {
  const std::string html = ExportHtml(Sample());
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n", 0), 0u);
  EXPECT_NE(html.find("<TITLE>PlusToHtml view</TITLE>"), std::string::npos);
  EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
  // The gaps come out in black, the default colour, and the CR LF appears as a single line feed.
  EXPECT_NE(html.find("<PRE><FONT FACE=\"Courier New\"><FONT COLOR=\"#0000FF\"><B>int</B></FONT>"
                      "<FONT COLOR=\"#000000\"> x; </FONT>"
                      "<FONT COLOR=\"#008000\"><I>// &lt;a &amp; b&gt;</I></FONT>"
                      "<FONT COLOR=\"#000000\">\nnext {\\}\n</FONT></FONT></PRE>"),
            std::string::npos)
      << html;
}

TEST(StyledExportTest, RtfHasOneFontAColourTableAndEscapedText) {
  TStyledText text = Sample();
  // These bytes lie after the last run, so they lengthen the final default stretch and add neither
  // a group nor a colour.
  text.Text += "\xC3\xBC\t\xE2\x82\xAC";  // two letters beyond ASCII and a tab
  const std::string rtf = ExportRtf(text);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\n", 0), 0u);
  // Black stands second because the gap after the keyword uses it before the comment brings in
  // green.
  EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue255;\\red0\\green0\\blue0;"
                     "\\red0\\green128\\blue0;}\n\\f0\\fs22\n"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\cf1\\b int}{\\cf2  x; }{\\cf3\\i // <a & b>}"
                     "{\\cf2 \\par\nnext \\{\\\\\\}\\par\n\\u252?\\tab \\u8364?}"),
            std::string::npos)
      << rtf;
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "\n}\n");
}

}  // namespace
