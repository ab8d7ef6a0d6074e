/*
 * Checks the digest stream against published SHA-1 values and against itself. EngineOrder converts
 * a published hex digest into the engine's byte order, while Digest runs a message through a fresh
 * stream in a single write and serves as the reference for the other tests. Those cover split
 * writes, stream copies, reuse after Final and the separate rule for empty text.
 */
#include "engine/storage/sha1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/stream.h"

namespace {

// The engine's digest value of a published digest: the bytes of each 32-bit word reversed.
std::string EngineOrder(const std::string& published_hex) {
  std::string bytes;
  for (size_t i = 0; i < published_hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(published_hex.substr(i, 2), nullptr, 16));
  // Works on whole four-byte words, so the hex must describe a multiple of four bytes: a9 99 3e 36
  // becomes 36 3e 99 a9.
  for (size_t word = 0; word < bytes.size(); word += 4) {
    std::swap(bytes[word], bytes[word + 3]);
    std::swap(bytes[word + 1], bytes[word + 2]);
  }
  return bytes;
}

std::string Digest(const std::string& message) {
  TSha1Stream stream;
  stream.Write(message.data(), static_cast<int64_t>(message.size()));
  return stream.GetDigestString();
}

TEST(TSha1Stream, AbcInTheEngineWordOrder) {
  const uint8_t expected[20] = {0x36, 0x3e, 0x99, 0xa9, 0x6a, 0x81, 0x06, 0x47, 0x71, 0x25,
                                0x3e, 0xba, 0x6c, 0xc2, 0x50, 0x78, 0x9d, 0xd8, 0xd0, 0x9c};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), 20), Digest("abc"));
}

TEST(TSha1Stream, AgreesWithPublishedDigestsAcrossTheBlockBoundaries) {
  // The lengths sit around the padding limits. 55 bytes plus 0x80 reach position 56, so the length
  // still fits in the same block; the 56-letter message reaches 57 and needs a second one. At 63
  // the 0x80 itself completes the block, and at 64 padding starts in an empty one.
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EngineOrder(c.digest), Digest(c.message)) << c.message.size() << " bytes";
}

TEST(TSha1Stream, PiecewiseWritesAndStreamCopiesGiveTheSameDigest) {
  std::string message;
  // The cast keeps the low eight bits, so 300 steps of 7 pass through every byte value, zero and
  // those above 127 included.
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 7);
  TSha1Stream stream;
  // 13 does not divide 64, so pieces straddle block boundaries; the last piece is a single byte,
  // 300 - 23 * 13.
  for (size_t at = 0; at < message.size(); at += 13)
    stream.Write(message.data() + at, static_cast<int64_t>(std::min<size_t>(13, message.size() - at)));
  // An empty write must leave the digest unchanged.
  stream.Write(message.data(), 0);
  EXPECT_EQ(Digest(message), stream.GetDigestString());

  TMemoryStream source;
  source.Write(message.data(), static_cast<int64_t>(message.size()));
  TSha1Stream copy;
  // The expected digest covers the whole message, so a count of 0 has to copy all of source, even
  // though source was just written to its end.
  copy.CopyFrom(source, 0);
  EXPECT_EQ(Digest(message), copy.GetDigestString());
}

TEST(TSha1Stream, FinalResetsForTheNextDigest) {
  TSha1Stream stream;
  stream.Write("abc", 3);
  uint8_t first[20];
  stream.Final(first);
  EXPECT_EQ(Digest(""), stream.GetDigestString());  // nothing written since Final
  char byte = 0;
  EXPECT_EQ(0, stream.Read(&byte, 1));
}

TEST(Sha1OfString, EmptyTextGivesZerosOtherwiseTheDigest) {
  uint8_t digest[20];
  Sha1OfString("", digest);
  // Twenty zeros, not Digest(""), which is the published digest of the empty message in engine
  // order.
  EXPECT_EQ(std::string(20, '\0'), std::string(reinterpret_cast<const char*>(digest), 20));
  Sha1OfString("abc", digest);
  EXPECT_EQ(Digest("abc"), std::string(reinterpret_cast<const char*>(digest), 20));
}

}  // namespace
