// The template scanner: tags found in raw RTF, their text and markup, the records written for
// the text around them, and the paragraph marks of block commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/reports/report_test_util.h"

namespace {

struct Tag {
  bool found = false;
  std::string text;
  std::string markup;
};

// The first tag of "{\rtf1 " + body + "}".
Tag FirstTag(const std::string& body) {
  TTestReport report;
  report.LoadText("{\\rtf1 " + body + "}");
  report.BeginRecordPass();
  Tag tag;
  std::string raw;
  while (!report.TemplateExhausted() && !(tag.found = report.ReadNextTag(raw))) {
  }
  if (tag.found) report.SplitTag(raw, tag.text, tag.markup);
  return tag;
}

TEST(TemplateScanner, TagTextAndMarkup) {
  const struct {
    std::string rtf;
    std::string text;
    std::string markup;
  } cases[] = {
      {"\\\\CO:Name\\\\", "CO:Name", ""},
      {"\\\\CO:{\\i Ci}ty\\\\", "CO:City", "{\\i }"},
      {"\\'5cA:N\\'5c", "A:N", ""},
      {"\\'5CA:N\\\\", "A:N", ""},
      {"\\\\A:N\\'3e5\\\\", "A:N>5", ""},
      {"\\\\A:N>5\\\\", "A:N5", ">"},
      {"\\\\'a\\\\b'\\\\", "'a\\b'", ""},
      {"\\\\ SUM ( A:X , [Net Total] ) \\\\", "SUM(A:X,Net Total)", ""},
      {"\\\\ SCAN ( CO ) \\\\", "SCAN(CO)", ""},
      {"\\\\'a b'\\\\", "'a b'", ""},
      {"\\\\FDTM(CO:Date, 'dd\\\\mm')\\\\", "FDTM(CO:Date,'dd\\mm')", ""},
      {"\\\\CO:Na\nme\\\\", "CO:Name", "\n"},
      {"\\\\CO:Na\r\nme\\\\", "CO:Name", "\n"},
      {"\\\\a\\~b\\\\", "ab", ""},
      {"\\\\[a\\~b]\\\\", "a b", ""},
      {"\\\\\\lquote a b\\rquote \\\\", "'a b'", ""},
      {"\\\\\\ldblquote x\\rdblquote \\\\", "\x93x\x94", ""},
      {"\\\\\\'93x\\'94\\\\", "\x93x\x94", ""},
      {"\\\\\\'abx\\'bb\\\\",
       "\xAB"
       "x\xBB",
       ""},
      {"\\\\x\\'00y\\'zzz\\\\", "xyz", ""},
      {"\\\\{\\b\\i A}:{\\ul N}\\\\", "A:N", "{\\b\\i }{\\ul }"},
      {"\\\\`a\\\\par`\\\\", "`a\\par`", ""},
      {"\\\\A\\{B\\}\\\\", "A{B}", ""},
      // \uN and its stand-in are one typed character, in the code page where it has one
      {"\\\\\\u8220\\'93Hello\\u8221\\'94\\\\", "\x93Hello\x94", ""},
      {"\\\\\\u8220 \\'93Hi\\u8221 \\'94\\\\", "\x93Hi\x94", ""},
      {"\\\\CO:Gr\\u246 o\\u223\\'df\\\\", "CO:Gr\xF6\xDF", ""},
      {"\\\\'\\u937?'\\\\", "'?'", ""},                    // Ω: its stand-in
      {"\\\\'\\u-10179?\\u-8704?'\\\\", "'??'", ""},      // beyond 16 bits
      {"\\\\'\\uc2\\u8364 EU'\\\\", "'\x80'", "\\uc2"},   // two stand-ins
      {"\\\\{\\b\\u8364\\'80}\\\\", "\x80", "{\\b}"},
  };
  for (const auto& c : cases) {
    const Tag tag = FirstTag(c.rtf);
    EXPECT_TRUE(tag.found) << c.rtf;
    EXPECT_EQ(tag.text, c.text) << c.rtf;
    EXPECT_EQ(tag.markup, c.markup) << c.rtf;
  }
}

TEST(TemplateScanner, WhatIsNoTag) {
  for (const char* rtf : {"\\\\A:N\\par x", "a \\\\ b\\par c", "\\\\*x\\\\*",
                          "x \\\\A{\\pict 00}\\\\", "\\\\abc", "C:\\\\\\par"}) {
    EXPECT_FALSE(FirstTag(rtf).found) << rtf;
  }
}

TEST(TemplateScanner, TypedBackslashBeforeAParagraphMarkStaysText) {
  TTestReport report;
  report.LoadText("{\\rtf1 C:\\\\\\par \\\\A:N\\\\}");
  const TPassResult result = RunPasses(report);
  EXPECT_EQ(result.body, "{\\rtf1 C:\\\\\\par <A:N>}");
}

TEST(TemplateScanner, LongBackslashRunsAreCountedOnce) {
  // Of 4n + 3 backslashes, the pairs open and close n empty tags and the one left over makes
  // "par" the paragraph mark. A long run once took time growing with its square.
  for (const int n : {1, 60000}) {
    TTestReport report;
    report.LoadText("{\\rtf1 C:" + std::string(4 * n + 3, '\\') + "par \\\\A:N\\\\}");
    std::string empty_tags;
    for (int i = 0; i < n; ++i) empty_tags += "<>";
    EXPECT_EQ(RunPasses(report).body, "{\\rtf1 C:" + empty_tags + "\\\\\\par <A:N>}") << n;
  }
}

TEST(TemplateScanner, UnfinishedTagsStayTextAndScanningGoesOn) {
  const struct {
    std::string rtf;
    std::string body;
  } cases[] = {
      {"{\\rtf1 \\\\A:N\\par x}", "{\\rtf1 \\\\A:N\\par x}"},
      {"{\\rtf1 a \\\\ b\\par c \\\\T\\\\}", "{\\rtf1 a \\\\ b\\par c <T>}"},
      {"{\\rtf1 \\\\A:N\\line \\\\B\\\\}", "{\\rtf1 \\\\A:N\\line <B>}"},
      {"{\\rtf1 \\\\A{\\pict\\bin1 \\}\\\\B\\\\}", "{\\rtf1 \\\\A{\\pict\\bin1 \\}<B>}"},
      {"{\\rtf1 \\\\A:N", "{\\rtf1 \\\\A:N"},
      {"{\\rtf1 \\\\A:N\r\n", "{\\rtf1 \\\\A:N\r\n"},
  };
  for (const auto& c : cases) {
    TTestReport report;
    report.LoadText(c.rtf);
    EXPECT_EQ(RunPasses(report).body, c.body) << c.rtf;
  }
}

TEST(TemplateScanner, TagsAreLimitedTo10000Characters) {
  for (const size_t length : {9999u, 10000u}) {
    TTestReport report;
    const std::string tag(length, 'x');
    report.LoadText("{\\rtf1 \\\\" + tag + "\\\\}");
    const std::string body = RunPasses(report).body;
    if (length < 10000)
      EXPECT_EQ(body, "{\\rtf1 <" + tag + ">}");
    else  // the first pair stays text; the second opens a tag that never closes
      EXPECT_EQ(body, "{\\rtf1 \\\\" + tag + "\\\\}");
  }
}

TEST(TemplateScanner, RecordsAroundTagsAndGroups) {
  const struct {
    std::string rtf;
    std::vector<int32_t> kinds;
  } cases[] = {
      {"{\\rtf1 plain\\par text}", {rkStartMarker, rkText, rkEndMarker}},
      {"{\\rtf1 \\\\A\\\\ x \\\\B\\\\}",
       {rkStartMarker, rkText, rkMarkup, rkText, rkMarkup, rkText, rkEndMarker}},
      {"{\\rtf1 \\\\A\\\\\\\\B\\\\}",
       {rkStartMarker, rkText, rkMarkup, rkMarkup, rkText, rkEndMarker}},
      {"{\\rtf1 a{\\pict\\bin2 }}}b}", {rkStartMarker, rkText, rkVerbatim, rkText, rkEndMarker}},
      {"{\\rtf1 {\\field{\\*\\fldinst x}{\\fldrslt y}}{\\object z}}",
       {rkStartMarker, rkText, rkVerbatim, rkVerbatim, rkText, rkEndMarker}},
      {"{\\rtf1 \\trowd\\cellx100 a\\cell\\row b}",
       {rkStartMarker, rkText, rkRowStart, rkText, rkRowEnd, rkText, rkEndMarker}},
      {"{\\rtf1{\\fonttbl{\\f0 A;}}x}", {rkStartMarker, rkText, rkFontTable, rkText, rkEndMarker}},
  };
  for (const auto& c : cases) {
    TTestReport report;
    report.LoadText(c.rtf);
    const TPassResult result = RunPasses(report);
    EXPECT_EQ(result.kinds, c.kinds) << c.rtf;
  }
}

TEST(TemplateScanner, PlainTextIsOneRecordEndingAtTheTemplatesEnd) {
  TTestReport report;
  const std::string rtf = "{\\rtf1 plain\\par text}";
  report.LoadText(rtf);
  report.BeginRecordPass();
  report.WriteStartMarker();
  std::string raw;
  EXPECT_FALSE(report.ReadNextTag(raw));
  EXPECT_TRUE(report.TemplateExhausted());
  report.RewindRowStream();
  report.ReadHeader();
  report.SkipRecord();
  report.ReadHeader();
  EXPECT_EQ(report.LastKind(), rkText);
  EXPECT_EQ(report.TemplatePos(), static_cast<int32_t>(rtf.size()) + 1);
}

TEST(TemplateScanner, VerbatimGroupsAreCopiedWhole) {
  const char* rtfs[] = {
      "{\\rtf1 a{\\pict\\bin2 }}}b}",         // the \bin payload holds two braces
      "{\\rtf1 a{\\pict\\\\}\\\\x\\\\}b}",    // a typed backslash before a real brace
      "{\\rtf1 a{\\pict 01\\}02}\\\\x\\\\}",  // an escaped brace inside
      "{\\rtf1 a{\\pict\\bin9999 }",          // a payload beyond the end
      "{\\rtf1 a{\\pict 0102",                // a group cut off by the end
  };
  for (const char* rtf : rtfs) {
    TTestReport report;
    report.LoadText(rtf);
    const TPassResult result = RunPasses(report);
    std::string expected = rtf;
    if (expected.find("\\\\x\\\\") != std::string::npos)
      expected.replace(expected.find("\\\\x\\\\"), 5, "<x>");
    EXPECT_EQ(result.body, expected) << rtf;
    EXPECT_EQ(result.kinds[2], rkVerbatim) << rtf;
  }
}

TEST(TemplateScanner, TableRowsAreMarkedAndTagsInsideSeeIt) {
  TTestReport report;
  report.LoadText("{\\rtf1 \\trowd\\cellx100 \\\\A:N\\\\\\cell\\row x}");
  report.BeginRecordPass();
  std::string raw;
  ASSERT_TRUE(report.ReadNextTag(raw));
  EXPECT_EQ(report.InTable(), 1);
  EXPECT_FALSE(report.ReadNextTag(raw));
  EXPECT_EQ(report.InTable(), 0);

  report.LoadText("{\\rtf1 \\trowd\\cellx100 \\\\A:N\\\\\\cell\\row x}");
  EXPECT_EQ(RunPasses(report).body, "{\\rtf1 <row>\\trowd\\cellx100 <A:N>\\cell\\row</row> x}");
}

TEST(TemplateScanner, ParagraphMarksOfCommands) {
  std::string long_markup;
  for (int i = 0; i < 40; ++i) long_markup += "\\b0";
  const struct {
    std::string rtf;
    std::string body;
  } cases[] = {
      // alone in its paragraph: the mark goes with the command
      {"{\\rtf1 Head\\par \\\\IF\\\\\\par Body\\par}", "{\\rtf1 Head\\par <IF|>Body\\par}"},
      {"{\\rtf1 Head\\par \\\\IF\\\\\\b0 \\par Body}", "{\\rtf1 Head\\par <IF|\\b0 >Body}"},
      {"{\\rtf1 Head\\par{\\b \\\\IF\\\\}\\par Body}", "{\\rtf1 Head\\par{\\b <IF|}>Body}"},
      {"{\\rtf1 x\\line \\\\IF\\\\\\par y}", "{\\rtf1 x\\line <IF|>y}"},
      {"{\\rtf1 a\\cell \\\\IF\\\\\\par y}", "{\\rtf1 a\\cell <IF|>y}"},
      {"{\\rtf1 x\\par \\\\IF\\\\" + long_markup + "\\par y}",
       "{\\rtf1 x\\par <IF|" + long_markup + ">y}"},
      // visible text before or after it keeps the mark
      {"{\\rtf1 Head\\par x \\\\IF\\\\\\par Body}", "{\\rtf1 Head\\par x <IF|>\\par Body}"},
      {"{\\rtf1 Head\\par \\\\IF\\\\ y\\par z}", "{\\rtf1 Head\\par <IF|> y\\par z}"},
      {"{\\rtf1 x\\par \\\\IF\\\\" + long_markup + " t" + long_markup + "\\par y}",
       "{\\rtf1 x\\par <IF|>" + long_markup + " t" + long_markup + "\\par y}"},
      // later commands of a paragraph that keeps its mark keep it too
      {"{\\rtf1 Head\\par \\\\IF\\\\\\\\ELSE\\\\\\par z}",
       "{\\rtf1 Head\\par <IF|><ELSE|>\\par z}"},
      {"{\\rtf1 Head\\par \\\\IF\\\\yes\\\\ELSE\\\\no\\\\ENDIF\\\\\\par z}",
       "{\\rtf1 Head\\par <IF|>yes<ELSE|>no<ENDIF|>\\par z}"},
      // a typed "\par" is text, not the paragraph mark
      {"{\\rtf1 x\\par \\\\IF\\\\\\\\par\\par y}", "{\\rtf1 x\\par <IF|>\\\\par\\par y}"},
      {"{\\rtf1 x\\par \\\\IF\\\\C:\\\\\\par y}", "{\\rtf1 x\\par <IF|>C:\\\\\\par y}"},
      // no mark before the end: nothing taken
      {"{\\rtf1 x\\par \\\\IF\\\\ }", "{\\rtf1 x\\par <IF|> }"},
      {"{\\rtf1 x\\par \\\\IF\\\\\\pard y}", "{\\rtf1 x\\par <IF|>\\pard y}"},
  };
  for (const auto& c : cases) {
    TTestReport report;
    report.LoadText(c.rtf);
    EXPECT_EQ(RunPasses(report, true).body, c.body) << c.rtf;
  }
}

TEST(TemplateScanner, ManyCommandsInOneParagraphAreReadInOnePass) {
  // Each command used to read the rest of its paragraph, and all of it before, again.
  const int commands = 20000;
  std::string tags;
  std::string marked;
  for (int i = 0; i < commands; ++i) {
    tags += "\\\\IF\\\\x";
    marked += "<IF|>x";
  }
  for (const std::string head : {"", "Head\\par "}) {
    TTestReport report;
    report.LoadText("{\\rtf1 " + head + tags + "\\par z}");
    EXPECT_EQ(RunPasses(report, true).body, "{\\rtf1 " + head + marked + "\\par z}") << head;
  }
}

TEST(TemplateScanner, ReadCharAndPeekPassOverControlBytes) {
  TTestReport report;
  report.LoadText(
      "a\r\n\x01"
      "b\tc");
  EXPECT_EQ(report.ReadChar(), 'a');
  EXPECT_EQ(report.Peek(1), 'b');
  EXPECT_EQ(report.Peek(2), 'c');
  EXPECT_EQ(report.Peek(3), 26);
  EXPECT_EQ(report.Peek(-1), 26);
  EXPECT_EQ(report.ReadChar(), '\n');
  EXPECT_EQ(report.ReadChar(), 'b');
  EXPECT_EQ(report.Peek(-1), 'a');
  EXPECT_EQ(report.ReadChar(), '\t');
  EXPECT_EQ(report.ReadChar(), 'c');
  EXPECT_TRUE(report.TemplateExhausted());
  EXPECT_EQ(report.ReadChar(), 26);
  EXPECT_EQ(report.TemplatePos(), 8);
}

}  // namespace
