/*
 * Checks both streams through the calls they share: whole-buffer writes, seeking, short reads and
 * resizing. The file test works in its own temporary directory and removes it at the end.
 */
#include "platform/core/stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

TEST(MemoryStreamTest, WriteSeekReadAndShortRead) {
  TMemoryStream s;
  s.WriteBuffer("hello", 5);
  EXPECT_EQ(s.Size(), 5);
  s.SetPosition(3);
  // Overwrites "lo" at positions 3 and 4, then grows the stream by 5 bytes.
  s.WriteBuffer("LOWORLD", 7);
  EXPECT_EQ(s.Size(), 10);
  s.SetPosition(0);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 16), 10);
  EXPECT_EQ(std::string(buf, 10), "helLOWORLD");
  s.SetPosition(8);
  // Only 2 bytes remain after position 8.
  EXPECT_THROW(s.ReadBuffer(buf, 3), EStreamError);
  // Shrinking must pull the position back to the new end.
  s.SetSize(2);
  EXPECT_EQ(s.Position(), 2);
}

TEST(FileStreamTest, CreateWriteReopenRead) {
  char dir[] = "/tmp/kestrum_streamXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/f.bin";
  {
    TFileStream f(path, TFileStream::fmCreate);
    f.WriteBuffer("abcdef", 6);
    f.SetSize(4);
  }
  TFileStream f(path, TFileStream::fmOpenRead);
  EXPECT_EQ(f.Size(), 4);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_THROW(TFileStream(std::string(dir) + "/missing", TFileStream::fmOpenRead), EStreamError);
  unlink(path.c_str());
  rmdir(dir);
}
