// Value output: texts, numbers, dates, booleans, hyperlinks, RTF fragments, fields and
// pictures as the report document receives them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "organizer/reports/rtf_report_test_util.h"
#include "platform/db/test_dataset.h"

namespace {

// A report writing its values into a memory body.
class ValueOutput : public ::testing::Test {
 protected:
  // The tests call the write methods directly instead of running a report, so the streams those
  // methods write to are created here by hand.
  ValueOutput() {
    report_.SetTargetStream(&target_);
    report_.CreateBodyStream();
    report_.CreateRowStream();
  }
  // The work streams are released first, then the report lets go of target_, which belongs to the
  // fixture.
  ~ValueOutput() override {
    report_.ReleaseWorkStreams();
    report_.SetTargetStream(nullptr);
  }

  // What the body received since the last call.
  std::string Written() {
    const auto* body = static_cast<TMemoryStream*>(report_.BodyStream());
    std::string all(body->Bytes().begin(), body->Bytes().end());
    // seen_ marks how much of the body earlier calls returned, so each check sees its own output
    // alone: if the body grows from "ab" to "abcd", the second call returns "cd".
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }
  // Follows the path of a tag: the format call is parsed into a spec, then the value is written
  // with it. When either step throws, Written is not reached.
  std::string Text(const std::string& value, const std::string& format_tag,
                   const std::string& markup = std::string()) {
    std::string tag = format_tag;
    TVqFormatSpec spec;
    report_.ParseFormatFunction(tag, spec);
    report_.WriteTextValue(value, spec, markup);
    return Written();
  }

  // Declared before report_ and so destroyed after it, because the report is given a pointer to
  // this stream.
  TMemoryStream target_;
  TTestRTF report_;
  size_t seen_ = 0;
};

// Encodes with Qt, so the blobs are real files of each format. The check on save shows a missing
// encoder here rather than as a decoding failure later.
std::string ImageBytes(int width, int height, const char* format, QColor color = Qt::red) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// memcpy is used since the offset need not be aligned. Bytes are taken in the host's order, so the
// expected values hold on a little-endian machine, and at + 4 must not pass the end of the data.
uint32_t U32(const std::string& data, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, data.data() + at, 4);
  return value;
}
uint16_t U16(const std::string& data, size_t at) {
  uint16_t value = 0;
  std::memcpy(&value, data.data() + at, 2);
  return value;
}

// The metafile bytes of a binary picture group, after "\binN ".
std::string PictureData(const std::string& group) {
  const size_t bin = group.find("\\bin");
  if (bin == std::string::npos) return std::string();
  const size_t space = group.find(' ', bin);
  // The digits lie between "\bin" and the next space. The length has to come from them, since the
  // binary data may itself hold spaces or braces.
  const size_t count = std::stoul(group.substr(bin + 4, space - bin - 4));
  return group.substr(space + 1, count);
}

}  // namespace

// "yes" prints False because the true text here is "True" and only that or the word "true" counts.
// In FEXP(x,4:2) the value 1234.5 is rounded to four significant digits, giving 1.235E+03.
TEST_F(ValueOutput, TextValuesByTheirFormats) {
  const struct {
    const char* value;
    const char* format;  // the format call around x, or "x"
    const char* out;
  } cases[] = {
      {"Café {1}", "x", "\\lang0 Caf\\'E9 \\{1\\}"},
      {"a\tb\rc\nd\\", "x", "\\lang0 a\\tab b\\par c\\par d\\\\"},  // a lone line feed ends a line
      {"a\r\nb", "x", "\\lang0 a\\par \nb"},
      {"1234567.891", "FNUM(x,12:2)", "\\lang0 1,234,567.89"},
      {"1234.5", "FNUM(x,10:2)", "\\lang0 1,234.50"},
      {"8", "FFIXR(x)", "\\lang0 8="},
      {"7.25", "FFIXR(x)", "\\lang0 7-25"},
      {"1234.5", "FFIXR(x)", "\\lang0 1234-50"},
      {"12", "FFIXR(x,0)", "\\lang0 12="},
      {"98765.25", "FNUMR(x)", "\\lang0 98,765-25"},
      {"1234", "FNUMR(x)", "\\lang0 1,234="},
      {"1234.5", "FFIX(x,1)", "\\lang0 1234.5"},
      {"1234.5", "FEXP(x,4:2)", "\\lang0 1.235E+03"},
      {"-1234.5", "FCUR(x)", "\\lang0 ($1,234.50)"},
      {" 12 ", "FNUM(x,0)", "\\lang0 12"},
      {"twelve", "FNUM(x)", "\\lang0 twelve"},
      {"", "FNUM(x)", "\\lang0 "},
      {"0", "FNUM(x)", "\\lang0 0.00"},
      {"true", "FBOOL(x)", "\\lang0 True"},
      {"True", "FBOOL(x)", "\\lang0 True"},
      {"yes", "FBOOL(x)", "\\lang0 False"},
      {"2031-07-04", "FDTM(x,'dd mmm yyyy')", "\\lang0 04 Jul 2031"},
      {"04/07/2031 10:30", "FDTM(x,\"hh:nn\")", "\\lang0 10:30"},
      {"04/07/2031", "FDTM(x,)", "\\lang0 04/07/2031"},
      {"https://x.org/a\"b|Site", "FLNK(x)",
       "{\\field{\\*\\fldinst {\\lang0 HYPERLINK \"https://x.org/a%22b\" }}{\\fldrslt \\lang0 "
       "Site}}"},
      {"https://x.org/\\c", "FLNK(x)",
       "{\\field{\\*\\fldinst {\\lang0 HYPERLINK \"https://x.org/%5Cc\" }}{\\fldrslt \\lang0 "
       "https://x.org/\\\\c}}"},
      {"|Site", "FLNK(x)",
       "{\\field{\\*\\fldinst {\\lang0 HYPERLINK \"\" }}{\\fldrslt \\lang0 }}"},
      {"/etc/hostname", "FIMG(x)", "#Can't load file /etc/hostname"},
      {"{\\rtf1 \\b x}", "FRTF(x)", "{\\b x}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.value, c.format), c.out) << c.value << " " << c.format;
}

// Text, links, fragments and pictures append the markup in separate places, so each path has its
// case. In the link case two braces close the field and the third is the markup.
TEST_F(ValueOutput, TheMarkupFollowsTheValue) {
  EXPECT_EQ(Text("a", "x", "\\b0 "), "\\lang0 a\\b0 ");
  EXPECT_EQ(Text("x|y", "FLNK(x)", "}"),
            "{\\field{\\*\\fldinst {\\lang0 HYPERLINK \"x\" }}{\\fldrslt \\lang0 y}}}");
  EXPECT_EQ(Text("{\\rtf1 z}", "FRTF(x)", "\\i "), "{z}\\i ");
  EXPECT_EQ(Text("missing.png", "FIMG(x)", "\\b "), "#Can't load file missing.png\\b ");
  // The language is read when a value is written, so the change shows in the next call.
  report_.SetLang(1031);
  EXPECT_EQ(Text("a", "x"), "\\lang1031 a");
}

TEST_F(ValueOutput, ZeroNumbersCanPrintNothing) {
  report_.SetOptions(report_.Options() | eoNumericFormatClearZero);
  EXPECT_EQ(Text("0", "FNUM(x)", "\\b0 "), "\\lang0 \\b0 ");
  // Rounded to two decimals this is 0.00, which counts as zero. Only the number vanishes; the
  // language prefix is still written.
  EXPECT_EQ(Text("0.001", "FNUM(x)"), "\\lang0 ");
  EXPECT_EQ(Text("0.01", "FNUM(x)"), "\\lang0 0.01");
}

TEST_F(ValueOutput, DateFormatsFromVariablesAndTheirErrors) {
  // Without quotes DayFormat is looked up as a variable, and its text "dddd" becomes the format
  // that prints the day's name.
  report_.AddVar("DayFormat", "dddd");
  EXPECT_EQ(Text("2031-07-04", "FDTM(x,DayFormat)"), "\\lang0 Friday");
  EXPECT_EQ(ErrorOf([&] { Text("2031-07-04", "FDTM(x,NoSuch)"); }),
            "EIOError: Get variable: report variable not found: NoSuch");
  // The quoted format is valid, so the error comes from the value alone.
  EXPECT_EQ(ErrorOf([&] { Text("soon", "FDTM(x,'yy')"); }),
            "EConvertError: 'soon' is not a valid date and time");
  TVqFormatSpec unknown;
  // The id is set by hand, without parsing a format call, to reach the error for an id outside the
  // format table.
  unknown.FormatId = 42;
  EXPECT_EQ(ErrorOf([&] { report_.WriteTextValue("x", unknown, ""); }),
            "EIllegalFunctionUse: Unknown format function 42");
}

TEST_F(ValueOutput, FieldValues) {
  TTestDataSet ds;
  // N gets no value below, so it stays null and its date format prints nothing after the prefix.
  ds.defs = {TFieldDef("S", ftString, 20, false),   TFieldDef("B", ftBoolean, 0, false),
             TFieldDef("DT", ftDateTime, 0, false), TFieldDef("D", ftDate, 0, false),
             TFieldDef("F", ftFloat, 0, false),     TFieldDef("M", ftMemo, 0, false),
             TFieldDef("N", ftDateTime, 0, false)};
  ds.Open();
  ds.Append();
  // The trailing spaces tell two paths apart: plain text drops them, while the hyperlink case
  // keeps them.
  ds.FieldByName("S").SetAsString("Caf\xC3\xA9   ");
  ds.FieldByName("B").SetAsBoolean(true);
  // A TDateTime counts days, with the time as a fraction of a day, so date and time can be added.
  ds.FieldByName("DT").SetAsDateTime(EncodeDate(2031, 7, 4) + EncodeTime(10, 30, 0, 0));
  ds.FieldByName("D").SetAsDateTime(EncodeDate(2031, 7, 4));
  ds.FieldByName("F").SetAsFloat(1234.5);
  ds.FieldByName("M").SetAsString("{\\rtf1 \\i m\\par}");
  ds.Post();
  // A text other than "True" shows that the boolean field prints the report's own setting.
  report_.SetTrueValue("Yes");
  const struct {
    const char* field;
    const char* format;
    const char* out;
  } cases[] = {
      {"S", "x", "\\lang0 Caf\\'E9"},
      {"B", "x", "\\lang0 Yes"},
      {"B", "FNUM(x)", "\\lang0 Yes"},
      // Dates print in the locale's short form.
      {"DT", "x", "\\lang0 04/07/2031"},
      {"DT", "FDTM(x,'dd.mm.yy hh:nn')", "\\lang0 04.07.31 10:30"},
      {"D", "x", "\\lang0 04/07/2031"},
      {"N", "FDTM(x,'dd.mm.yy')", "\\lang0 "},
      {"F", "x", "\\lang0 1234.5"},
      {"F", "FNUM(x,10:1)", "\\lang0 1,234.5"},
      {"S", "FBOOL(x)", "\\lang0 False"},
      {"M", "FRTF(x)", "{\\i m\r\r\r\r}"},
      {"S", "FLNK(x)",
       "{\\field{\\*\\fldinst {\\lang0 HYPERLINK \"Caf\\'E9   \" }}{\\fldrslt \\lang0 Caf\\'E9   "
       "}}"},
  };
  for (const auto& c : cases) {
    std::string tag = c.format;
    TVqFormatSpec spec;
    report_.ParseFormatFunction(tag, spec);
    report_.WriteFieldValue(ds.FieldByName(c.field), spec, "");
    EXPECT_EQ(Written(), c.out) << c.field << " " << c.format;
  }
  // The report's locale decides the form of a date.
  TFormatSettings american = EnglishFormatSettings();
  // This form makes the date 8 characters long, so the space before the time sits at index 8, the
  // lowest position at which the time is cut off.
  american.ShortDateFormat = "m/d/yyyy";
  report_.SetFormatSettings(american);
  for (const char* field : {"DT", "D"}) {
    report_.WriteFieldValue(ds.FieldByName(field), TVqFormatSpec(), "");
    EXPECT_EQ(Written(), "\\lang0 7/4/2031") << field;
  }
}

TEST_F(ValueOutput, APngBlobBecomesAnEnhancedMetafile) {
  TTestDataSet ds;
  ds.defs = {TFieldDef("G", ftGraphic, 0, false)};
  ds.Open();
  ds.Append();
  ds.FieldByName("G").SetAsString(ImageBytes(10, 20, "PNG"));
  ds.Post();
  // The spec asks for no format; the graphic field type alone makes the value a picture.
  report_.WriteFieldValue(ds.FieldByName("G"), TVqFormatSpec(), "\\b ");
  const std::string out = Written();
  // 10 x 20 pixels at 15 twips each give 150 x 300. The header stops at \bin because the byte
  // count after it is taken from the data.
  const std::string header =
      "{\\pict\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
      "\\picw150\\pich300\\emfblip\\brdrw0\\brdrcf1\\bin";
  // An assertion ends the test here, since the offsets below mean nothing after a different
  // header. The message is cut to 200 characters because binary data follows.
  ASSERT_EQ(out.compare(0, header.size(), header), 0) << out.substr(0, 200);
  const std::string data = PictureData(out);
  EXPECT_EQ(out, header + std::to_string(data.size()) + " " + data + "\r}\\b ");
  // Header, one stretched bitmap, end.
  ASSERT_GE(data.size(), 108u);
  EXPECT_EQ(U32(data, 0), 1u);
  EXPECT_EQ(U32(data, 40), 0x464D4520u);  // " EMF"
  EXPECT_EQ(U32(data, 48), data.size());
  EXPECT_EQ(U32(data, 52), 3u);
  EXPECT_EQ(U32(data, 16 + 16), 264u);  // the frame: 2.65 x 5.29 mm, inclusive
  EXPECT_EQ(U32(data, 16 + 20), 528u);
  // A reference device on which the 10 x 20 pixels measure exactly the frame.
  EXPECT_EQ(U32(data, 72), 1000u);
  EXPECT_EQ(U32(data, 76), 2000u);
  // 1000 pixels over 265 mm make 10 pixels 2.65 mm wide, and 2000 over 529 mm make 20 pixels 5.29
  // mm high.
  EXPECT_EQ(U32(data, 80), 265u);
  EXPECT_EQ(U32(data, 84), 529u);
  // The header's size field is also the offset of the record that follows it.
  const size_t stretch = U32(data, 4);
  EXPECT_EQ(U32(data, stretch), 81u);
  EXPECT_EQ(U32(data, stretch + 40), 10u);  // source size
  EXPECT_EQ(U32(data, stretch + 44), 20u);
  EXPECT_EQ(U32(data, stretch + 72), 10u);  // destination size
  EXPECT_EQ(U32(data, stretch + 76), 20u);
  // The offset of the pixels is stored relative to the start of their record, so the record's
  // position is added.
  const size_t bits = stretch + U32(data, stretch + 56);
  EXPECT_EQ(static_cast<uint8_t>(data[bits]), 0);  // blue, green, red of the first pixel
  // Where char is signed, this byte would compare as -1 without the cast.
  EXPECT_EQ(static_cast<uint8_t>(data[bits + 2]), 255);
  const size_t end = stretch + U32(data, stretch + 4);
  EXPECT_EQ(U32(data, end), 14u);
  // The end record takes 20 bytes and nothing may follow it.
  EXPECT_EQ(end + 20, data.size());
  // The border colour (black) went into the colour list.
  EXPECT_EQ(Lines(report_.ColorList()), (std::vector<std::string>{";", "\\red0\\green0\\blue0;"}));
}

TEST_F(ValueOutput, WindowsMetafilesAndHexadecimalData) {
  // This set replaces the defaults. The picture then comes out as a Windows metafile and, unlike
  // in the test before, as hexadecimal digits with no \bin.
  report_.SetOptions(eoGraphicsWmfCompatible | eoDotAsColon);
  QImage image(10, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  report_.WritePicture(image, TVqFormatSpec());
  const std::string out = Written();
  // The sizes are in hundredths of a millimetre here, not twips: 10 pixels are 2.65 mm, so 265.
  const std::string header =
      "{\\pict\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
      "\\picw265\\pich529\\wmetafile8\\brdrw0\\brdrcf1 ";
  ASSERT_EQ(out.compare(0, header.size(), header), 0) << out.substr(0, 200);
  // The 2 taken off is the carriage return and the closing brace, which are checked separately.
  const std::string hex = out.substr(header.size(), out.size() - header.size() - 2);
  EXPECT_EQ(out.substr(out.size() - 2), "\r}");
  ASSERT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  std::string data;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    data += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  EXPECT_EQ(U16(data, 0), 1);
  EXPECT_EQ(U16(data, 2), 9);
  // A Windows metafile counts its size in 16-bit words, hence the factor 2.
  EXPECT_EQ(U32(data, 6) * 2, data.size());
  // Window origin and extent, the stretched bitmap, the end record.
  EXPECT_EQ(U16(data, 18 + 4), 0x020B);
  // The 18-byte header and two records of 10 bytes put the records at 18, 28 and 38. The function
  // code is 4 bytes in, after the 32-bit record size.
  EXPECT_EQ(U16(data, 28 + 4), 0x020C);
  // Parameters are stored last one first, so the height comes before the width.
  EXPECT_EQ(U16(data, 28 + 6), 20);
  EXPECT_EQ(U16(data, 28 + 8), 10);
  EXPECT_EQ(U16(data, 38 + 4), 0x0F43);
  // The bitmap record's length in words is doubled, then the 38 bytes before it and the 6 bytes of
  // the end record are added.
  EXPECT_EQ(U32(data, 38) * 2 + 38 + 6, data.size());
  EXPECT_EQ(U16(data, data.size() - 2), 0);
}

TEST_F(ValueOutput, BlobsAreDecodedByTheirContent) {
  TTestDataSet ds;
  ds.defs = {TFieldDef("G", ftBlob, 0, false)};
  ds.Open();
  // Real files in four formats, then data that only begins like a picture, plain text and nothing.
  // The GIF passes its length of 43 because its zero bytes would otherwise end the string.
  const struct {
    std::string bytes;
    bool picture;
  } cases[] = {
      {ImageBytes(4, 3, "JPEG"), true},
      {ImageBytes(4, 3, "PNG"), true},
      {std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF\x21\xF9\x04"
                   "\x01\x00\x00\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                   "\x44\x01\x00\x3B",
                   43),
       true},
      {ImageBytes(4, 3, "BMP"), true},
      {"GIF89a but not really a picture", false},
      {"JFIF", false},
      {"plain text", false},
      {"", false},
  };
  TVqFormatSpec picture;
  picture.FormatId = fmtFIMG;
  for (const auto& c : cases) {
    ds.Append();
    ds.FieldByName("G").SetAsString(c.bytes);
    ds.Post();
    report_.WriteFieldValue(ds.FieldByName("G"), picture, "|");
    const std::string out = Written();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with a picture group.
    EXPECT_EQ(out.rfind("{\\pict", 0) == 0, c.picture) << c.bytes.substr(0, 8);
    // The markup has to follow even when the blob yields no picture.
    EXPECT_EQ(out.back(), '|');
  }
}

TEST_F(ValueOutput, TheHostFormatsEachPicture) {
  QImage image(10, 20, QImage::Format_RGB32);
  image.fill(Qt::green);
  // Starts at a value the call cannot produce from the spec's 7, so a handler that did not run is
  // noticed.
  int seen_index = -1;
  report_.OnImageFormat = [&](int index, TVqImageFormat& format) {
    seen_index = index;
    format.ScaleX = 50;
    format.WidthMM *= 2;
    // 1.5 points at 20 twips each give the \brdrw30 expected below; the doubled width gives
    // \picw300 instead of 150.
    format.SetBorder(1, 1.5f, 20);  // no such palette colour: black
  };
  TVqFormatSpec spec;
  spec.FormatId = fmtFIMG;
  spec.Width = 7;
  report_.WritePicture(image, spec);
  EXPECT_EQ(seen_index, 7);
  EXPECT_NE(Written().find("\\picscalex50\\picscaley100\\piccropl0\\piccropr0\\piccropt0"
                           "\\piccropb0\\picw300\\pich300\\emfblip\\brdrs\\brdrw30\\brdrcf1\\bin"),
            std::string::npos);
  // A width of 9 is held to 3.5 points, which gives 70 twips.
  report_.OnImageFormat = [](int, TVqImageFormat& format) { format.SetBorder(5, 9, 1); };
  report_.WritePicture(image, spec);
  EXPECT_NE(Written().find("\\emfblip\\brdrdot\\brdrw70\\brdrcf2\\bin"), std::string::npos);
  // Entries 0 and 1 are the lone ";" and the black added by the first picture, so red lands at 2,
  // the number in \brdrcf2.
  EXPECT_EQ(report_.ColorList()[2], "\\red255\\green0\\blue0;");
  report_.WritePicture(QImage(), spec);
  EXPECT_EQ(Written(), "");
}

// Twips are the width times 20, with the width capped at 3.5. A width of 0.01 comes to 0 twips,
// which clears the style but keeps the width; -2 becomes 0.
TEST(ImageFormat, SetBorder) {
  const struct {
    uint8_t style;
    float width;
    uint8_t want_style;
    uint8_t want_twips;
    float want_width;
  } cases[] = {
      {1, 1.5f, 1, 30, 1.5f}, {2, 3.5f, 2, 70, 3.5f}, {3, 10, 3, 70, 3.5f},
      {4, 0.01f, 0, 0, 0.01f}, {6, 0, 0, 0, 0},       {1, -2, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TVqImageFormat format(10, 10);
    format.SetBorder(c.style, c.width, 3);
    EXPECT_EQ(format.BorderStyle, c.want_style) << c.width;
    EXPECT_EQ(format.BorderTwips, c.want_twips) << c.width;
    EXPECT_FLOAT_EQ(format.BorderWidth, c.want_width) << c.width;
    EXPECT_EQ(format.BorderColor, 3);
  }
  TVqImageFormat format(100, 50);
  // One factor, about 0.2646 mm a pixel, serves both directions, so 50 pixels measure half of 100.
  EXPECT_NEAR(format.WidthMM, 26.4596930676, 1e-9);
  EXPECT_NEAR(format.HeightMM, 13.2298465338, 1e-9);
}

TEST_F(ValueOutput, PictureFilesComeOnlyFromTheDataFolder) {
  namespace fs = std::filesystem;
  const std::string folder = report_.Folder().File("data");
  fs::create_directories(folder + "/pics");
  const std::string png = ImageBytes(3, 2, "PNG");
  std::ofstream(folder + "/pics/a.png", std::ios::binary) << png;
  // The same valid picture as inside the folder, so a refusal can only come from where the file
  // lies.
  std::ofstream(report_.Folder().File("outside.png"), std::ios::binary) << png;
  std::ofstream(folder + "/notes.txt") << "no picture";
  // The link itself lies in the data folder but its target does not, and the target decides.
  fs::create_symlink(report_.Folder().File("outside.png"), folder + "/link.png");
  report_.SetDataFolder(folder);
  // Absolute names and names with ".." are accepted as long as they end up inside the folder. A
  // directory, a text file and an empty name give the message instead.
  const struct {
    std::string name;
    bool picture;
  } cases[] = {
      {"pics/a.png", true},
      {folder + "/pics/a.png", true},
      {folder + "/pics/../pics/a.png", true},
      {"../outside.png", false},
      {report_.Folder().File("outside.png"), false},
      {"link.png", false},
      {"pics", false},
      {"notes.txt", false},
      {"", false},
  };
  TVqFormatSpec spec;
  spec.FormatId = fmtFIMG;
  for (const auto& c : cases) {
    report_.WriteTextValue(c.name, spec, "|");
    const std::string out = Written();
    if (c.picture)
      EXPECT_EQ(out.rfind("{\\pict", 0), 0u) << c.name;
    else
      EXPECT_EQ(out, "#Can't load file " + c.name + "|") << c.name;
  }
  // The same relative name loaded above, so the refusal comes from the cleared data folder.
  report_.SetDataFolder(std::string());
  report_.WriteTextValue("pics/a.png", spec, "");
  EXPECT_EQ(Written(), "#Can't load file pics/a.png");
}

// The report's own entries come first and the engine's comment last, all inside one group.
TEST_F(ValueOutput, TheInformationGroupCarriesTheEngineComment) {
  report_.InfoList().Add("{\\title T}");
  report_.WriteInfoGroup();
  EXPECT_EQ(Written(), "{\\info{\\title T}{\\comment Written by the Kestrum report engine}}");
}
