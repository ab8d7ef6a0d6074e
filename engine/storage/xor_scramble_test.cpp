/*
 * Checks which key bytes XorScramble picks and that applying it twice restores the text.
 * Scrambling zero bytes makes the output equal to the key bytes used, so the walk can be compared
 * directly. The remaining tests cover scrambling in place and the refusal of a zero key length.
 */
#include "engine/storage/xor_scramble.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/exception.h"

namespace {

TEST(XorScramble, StepsThroughTheKeyBySalt) {
  const uint8_t key[5] = {1, 2, 3, 4, 5};
  const uint8_t zeros[6] = {};
  uint8_t out[6];
  XorScramble(zeros, out, key, 0, 5, 6);  // step 1
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 1}), std::vector<uint8_t>(out, out + 6));
  // The walk reduces the step first: (4 + 1) % 5 = 0, so k stays at 0.
  XorScramble(zeros, out, key, 0x04, 5, 6);  // step 5: always the first key byte
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 1, 1, 1, 1}), std::vector<uint8_t>(out, out + 6));
  XorScramble(zeros, out, key, 0x9B, 5, 6);  // no step bits set: step 1
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 1}), std::vector<uint8_t>(out, out + 6));
}

// 71 is prime, so a step that is nonzero modulo 71 visits all positions: 101 reduces to 30 and 97
// to 26.
TEST(XorScramble, LargestStepStillUsesEveryByteOfA71ByteKey) {
  std::vector<uint8_t> key(71);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i + 1);
  for (uint32_t salt : {0x64u, 0x60u}) {  // steps 101 and 97
    std::vector<uint8_t> zeros(71, 0), out(71);
    XorScramble(zeros.data(), out.data(), key.data(), salt, 71, 71);
    EXPECT_EQ(71u, std::set<uint8_t>(out.begin(), out.end()).size()) << salt;
  }
}

TEST(XorScramble, IsItsOwnInverseInPlace) {
  const std::string key = "secret key";
  std::string text = "Contacts alternative name";
  const std::string original = text;
  auto* bytes = reinterpret_cast<uint8_t*>(text.data());
  const auto* key_bytes = reinterpret_cast<const uint8_t*>(key.data());
  XorScramble(bytes, bytes, key_bytes, 17, static_cast<int>(key.size()), text.size());
  EXPECT_NE(original, text);
  XorScramble(bytes, bytes, key_bytes, 17, static_cast<int>(key.size()), text.size());
  EXPECT_EQ(original, text);
}

TEST(XorScramble, EmptyKeyIsRefused) {
  uint8_t byte = 0;
  EXPECT_THROW(XorScramble(&byte, &byte, &byte, 0, 0, 1), EAssertionFailed);
}

}  // namespace
