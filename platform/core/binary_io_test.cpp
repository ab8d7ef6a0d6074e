/*
 * Pins down the stored byte layout and checks that the reader restores what the writer produced,
 * all on memory streams. Writer and reader share the stream's single position, so a test that
 * writes first must move back to 0 before it reads. Malformed input is built byte by byte, because
 * the writer cannot produce it.
 */
#include "platform/core/binary_io.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> BytesOf(const TMemoryStream& s) { return s.Bytes(); }

TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) {
  TMemoryStream s;
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position behind the last byte; without the rewind a reader would find
  // nothing left.
  s.SetPosition(0);
  return s;
}

}  // namespace

TEST(BinaryWriterTest, WritesLittleEndianValuesAndLengthPrefixedText) {
  TMemoryStream s;
  TBinaryWriter w(s);
  w.WriteInt32(200);
  w.WriteInt32(-2);
  w.WriteBoolean(true);
  w.WriteBoolean(false);
  w.WriteString("ab\xC3\xA9");  // "abé": four UTF-8 bytes
  w.WriteString("");
  const std::vector<uint8_t> expected = {200, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0,
                                         4,   0, 0, 0, 'a',  'b',  0xC3, 0xA9, 0, 0, 0, 0};
  EXPECT_EQ(BytesOf(s), expected);
}

TEST(BinaryReaderTest, ReadsBackWhatTheWriterWrote) {
  TMemoryStream s;
  TBinaryWriter w(s);
  w.WriteInt32(INT32_MIN);
  w.WriteByte(7);
  w.WriteString("line\r\n");
  w.WriteInt32(3);
  for (uint8_t b : {1, 2, 3}) w.WriteByte(b);
  s.SetPosition(0);
  TBinaryReader r(s);
  EXPECT_EQ(r.ReadInt32(), INT32_MIN);
  EXPECT_EQ(r.ReadByte(), 7);
  EXPECT_EQ(r.ReadString(), "line\r\n");
  // What is left is the 4-byte count and its three one-byte entries. ReadCount(1) then consumes
  // the count alone, leaving 3.
  EXPECT_EQ(r.Remaining(), 7);
  EXPECT_EQ(r.ReadCount(1), 3);
  EXPECT_EQ(r.Remaining(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.ReadByte(), i);
  EXPECT_THROW(r.ReadByte(), EStreamError);
}

TEST(BinaryReaderTest, RejectsLengthsAndCountsTheStreamCannotHold) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool count;  // read as a count of 4-byte entries instead of a text
  };
  // The top byte comes last, so {0, 0, 0, 0x80} is the most negative 32-bit value. In the last
  // case 3 entries of 4 bytes need 12 bytes, but only 8 follow the count.
  const Case cases[] = {
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}, false},
      {"length past the end", {5, 0, 0, 0, 'a', 'b'}, false},
      {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, false},
      {"short length field", {5, 0}, false},
      {"negative count", {0, 0, 0, 0x80}, true},
      {"count past the end", {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
  };
  for (const Case& c : cases) {
    TMemoryStream s = StreamOf(c.bytes);
    TBinaryReader r(s);
    if (c.count)
      EXPECT_THROW(r.ReadCount(4), EStreamError) << c.name;
    else
      EXPECT_THROW(r.ReadString(), EStreamError) << c.name;
  }
}
