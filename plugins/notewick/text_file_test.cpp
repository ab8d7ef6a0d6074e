// Text files: encodings and line breaks found on reading come back on writing, byte for byte.
#include "plugins/notewick/text_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Checks decoding and encoding through real files in a temporary folder. The helpers read and
// write raw bytes with standard streams, so the comparison does not depend on the code under test.
// The main test writes each row's bytes, reads them as text, writes the text back and compares;
// the others cover the fallback from Latin-1 to UTF-8 and the messages of failed opens.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the test reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// One file: a label for failure messages, its raw bytes, and the text, encoding and line break
// that reading must find.
struct TEncodingCase {
  const char* name;
  std::string bytes;
  std::string text;  // UTF-8
  TTextEncoding encoding;
  TLineBreak line_break;
};

TEST(TextFileTest, FilesComeBackByteForByteInTheirEncoding) {
  // Rows with zero bytes pass a length, as a plain literal would stop at the first one. "\xFF\xFE"
  // "A" is split because the A would be read as another hex digit of the escape.
  const TEncodingCase cases[] = {
      {"empty", "", "", TTextEncoding::teUtf8, TLineBreak::lbLF},
      {"ascii", "one\ntwo\n", "one\ntwo\n", TTextEncoding::teUtf8, TLineBreak::lbLF},
      {"utf8", "gr\xC3\xBC\xC3\x9F\r\nx", "gr\xC3\xBC\xC3\x9F\r\nx", TTextEncoding::teUtf8,
       TLineBreak::lbCRLF},
      {"utf8 bom", "\xEF\xBB\xBF\xE2\x82\xAC 5\r", "\xE2\x82\xAC 5\r", TTextEncoding::teUtf8Bom,
       TLineBreak::lbCR},
      {"latin1", "caf\xE9\r\n", "caf\xC3\xA9\r\n", TTextEncoding::teLatin1, TLineBreak::lbCRLF},
      {"overlong is no utf8", "\xC0\xAF", "\xC3\x80\xC2\xAF", TTextEncoding::teLatin1,
       TLineBreak::lbLF},
      {"cut utf8 is no utf8", "ab\xE2\x82", "ab\xC3\xA2\xC2\x82", TTextEncoding::teLatin1,
       TLineBreak::lbLF},
      {"utf16 le", std::string("\xFF\xFE" "A\0\xAC\x20\n\0", 8), "A\xE2\x82\xAC\n",
       TTextEncoding::teUtf16LE, TLineBreak::lbLF},
      {"utf16 be", std::string("\xFE\xFF\0A\x20\xAC", 6), "A\xE2\x82\xAC",
       TTextEncoding::teUtf16BE, TLineBreak::lbLF},
      {"odd length is no utf16", std::string("\xFF\xFE" "A", 3), "\xC3\xBF\xC3\xBE" "A",
       TTextEncoding::teLatin1, TLineBreak::lbLF},
      {"zero bytes stay", std::string("a\0b\n", 4), std::string("a\0b\n", 4), TTextEncoding::teUtf8,
       TLineBreak::lbLF},
      {"utf16 surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80",
       TTextEncoding::teUtf16LE, TLineBreak::lbLF},
  };
  QTemporaryDir dir;
  for (const TEncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.filePath("file.txt").toStdString();
    WriteBytes(path, c.bytes);
    const TTextFile file = ReadTextFile(path);
    EXPECT_EQ(file.Text, c.text);
    EXPECT_EQ(file.Encoding, c.encoding);
    EXPECT_EQ(file.LineBreak, c.line_break);
    // With the file gone, the bytes compared below can only come from WriteTextFile.
    std::filesystem::remove(path);
    TTextEncoding encoding = file.Encoding;
    WriteTextFile(path, file.Text, encoding);
    EXPECT_EQ(ReadBytes(path), c.bytes);
    EXPECT_EQ(encoding, c.encoding);
  }
}

TEST(TextFileTest, LatinTextThatGainsOtherCharactersIsWrittenAsUtf8) {
  // The variable is passed to both calls: the first leaves it at Latin-1, the second changes it.
  TTextEncoding encoding = TTextEncoding::teLatin1;
  EXPECT_EQ(EncodeText("caf\xC3\xA9", encoding), "caf\xE9");
  EXPECT_EQ(encoding, TTextEncoding::teLatin1);
  // The euro sign has no Latin-1 byte: nothing may be lost, so the file becomes UTF-8.
  EXPECT_EQ(EncodeText("caf\xC3\xA9 \xE2\x82\xAC", encoding), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(encoding, TTextEncoding::teUtf8);
}

TEST(TextFileTest, FilesThatCannotBeReadOrWrittenGiveThePlatformsMessage) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const auto message_of = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const EStreamError& e) {
      return e.Message();
    }
    // Reached when nothing was thrown; this text matches none of the expected prefixes, so the
    // check fails.
    return "no error";
  };
  const std::string missing = folder + "/missing.txt";
  // rfind with position 0 tests for a prefix; the rest of the message is the platform's and may
  // differ.
  EXPECT_EQ(message_of([&] { ReadTextFile(missing); }).rfind("Cannot open file \"" + missing + "\". ", 0), 0u);
  EXPECT_EQ(message_of([&] { ReadTextFile(folder); }).rfind("Cannot open file \"" + folder + "\". ", 0), 0u);
  TTextEncoding encoding = TTextEncoding::teUtf8;
  const std::string nowhere = folder + "/no/such/folder.txt";
  EXPECT_EQ(message_of([&] { WriteTextFile(nowhere, "x", encoding); })
                .rfind("Cannot create file \"" + nowhere + "\". ", 0),
            0u);
}

}  // namespace
