#include "engine/storage/blowfish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/random.h"

namespace {

std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string Encipher(const TBlowfishState& state, const std::string& plain_hex) {
  const std::vector<uint8_t> plain = Hex(plain_hex);
  uint8_t out[8];
  BlowfishEncryptBlock(state, plain.data(), out);
  std::string hex;
  char part[3];
  for (uint8_t b : out) {
    std::snprintf(part, sizeof part, "%02X", b);
    hex += part;
  }
  return hex;
}

std::unique_ptr<TBlowfishState> Keyed(const std::vector<uint8_t>& key) {
  auto state = std::make_unique<TBlowfishState>();
  BlowfishInit(*state, key.data(), static_cast<int>(key.size()) * 8);
  return state;
}

// Runs a test with deciphering on the 8-lane path and on the wide vector unit (the 8-lane path
// again where the processor lacks the unit).
class BlowfishCfbLanes : public testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<TBlowfishState> KeyedForPath(const std::vector<uint8_t>& key) {
    auto state = Keyed(key);
    EXPECT_EQ(BlowfishWideUnitPresent(), state->WideLanes);
    state->WideLanes = GetParam() && BlowfishWideUnitPresent();
    return state;
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, BlowfishCfbLanes, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Wide" : "EightLanes";
                         });

TEST(Blowfish, StartValuesAreTheDigitsOfPi) {
  EXPECT_EQ(0x243F6A88u, kBlowfishInitialP[0]);
  EXPECT_EQ(0x8979FB1Bu, kBlowfishInitialP[17]);
  EXPECT_EQ(0xD1310BA6u, kBlowfishInitialS[0][0]);
  EXPECT_EQ(0x3AC372E6u, kBlowfishInitialS[3][255]);
}

TEST(Blowfish, AgreesWithPublishedTestVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      // Keys of other lengths.
      {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
      {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
      {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210",
       "05044B62FA52D080"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cipher, Encipher(*Keyed(Hex(c.key)), c.plain)) << c.key;
}

TEST(Blowfish, KeyOutsideTheAllowedLengthsLeavesThePreviousKey) {
  std::vector<uint8_t> key(57);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 3 + 1);
  auto state = Keyed(Hex("0123456789ABCDEF"));
  const std::string before = Encipher(*state, "1111111111111111");
  for (int bits : {57 * 8, 0, -8, 12}) {
    BlowfishInit(*state, key.data(), bits);
    EXPECT_EQ(before, Encipher(*state, "1111111111111111")) << bits;
  }
  BlowfishInit(*state, key.data(), 56 * 8);  // 448 bits is accepted
  EXPECT_NE(before, Encipher(*state, "1111111111111111"));
}

TEST(Blowfish, VectorIsGivenOrEnciphersAllOnes) {
  auto state = Keyed(Hex("0123456789ABCDEF"));
  const std::vector<uint8_t> ones(8, 0xFF);
  uint8_t expected[8];
  BlowfishEncryptBlock(*state, ones.data(), expected);
  EXPECT_EQ(0, std::memcmp(expected, state->IV, 8));
  EXPECT_EQ(0, std::memcmp(state->IV, state->Feedback, 8));

  const std::vector<uint8_t> iv = Hex("0001020304050607");
  const std::vector<uint8_t> key = Hex("0123456789ABCDEF");
  BlowfishInit(*state, key.data(), 64, iv.data());
  EXPECT_EQ(0, std::memcmp(iv.data(), state->IV, 8));
}

TEST(BlowfishCfb, EnciphersByteWiseFromTheFeedbackRegister) {
  auto state = Keyed(Hex("0123456789ABCDEF"));
  uint8_t keystream[8];
  BlowfishEncryptBlock(*state, state->IV, keystream);
  const uint8_t plain[2] = {0x41, 0x42};
  uint8_t cipher[2];
  BlowfishCfbEncrypt(*state, plain, cipher, 2);
  EXPECT_EQ(plain[0] ^ keystream[0], cipher[0]);
  EXPECT_EQ(cipher[0], state->Feedback[6]);  // the register took both ciphertext bytes
  EXPECT_EQ(cipher[1], state->Feedback[7]);
}

TEST(BlowfishCfb, RoundTripsFromTheSameVector) {
  const uint64_t seed = 8;
  RandomSource random(seed);
  auto state = Keyed(Hex("F0E1D2C3B4A5968778695A4B3C2D1E0F"));
  std::vector<uint8_t> page(4096);
  for (uint8_t& b : page) b = static_cast<uint8_t>(random.Next32());
  std::vector<uint8_t> whole(page.size());
  BlowfishCfbEncrypt(*state, page.data(), whole.data(), page.size());
  EXPECT_NE(page, whole);

  // Two calls continue the register: the same as one call.
  BlowfishResetIV(*state);
  std::vector<uint8_t> parts(page.size());
  BlowfishCfbEncrypt(*state, page.data(), parts.data(), 1000);
  BlowfishCfbEncrypt(*state, page.data() + 1000, parts.data() + 1000, page.size() - 1000);
  EXPECT_EQ(whole, parts);

  // Decipher in place after resetting the register.
  BlowfishResetIV(*state);
  BlowfishCfbDecrypt(*state, whole.data(), whole.data(), whole.size());
  EXPECT_EQ(page, whole) << "seed " << seed;
}

// Deciphering takes the bytes several at a time (8 side by side, or 64 or 128 on the wide
// vector unit): pieces of any length, in and out in place or not, continue the register as byte
// after byte does, and leave it holding the last eight ciphertext bytes.
TEST_P(BlowfishCfbLanes, DecipheringInPiecesOfAnyLengthContinuesTheRegister) {
  RandomSource random(11);
  auto state = KeyedForPath(Hex("0123456789ABCDEF0011"));
  std::vector<uint8_t> page(4096);
  for (uint8_t& b : page) b = static_cast<uint8_t>(random.Next32());
  std::vector<uint8_t> cipher(page.size());
  BlowfishCfbEncrypt(*state, page.data(), cipher.data(), page.size());
  for (const std::vector<size_t> pieces :
       {std::vector<size_t>{1, 7, 8, 9, 15, 16, 17, 999}, {4096}, {4095, 1}, {3, 5, 8},
        {11, 12, 13, 63, 64, 65, 128, 200}, {127, 129, 191, 192, 193, 256, 257}}) {
    BlowfishResetIV(*state);
    std::vector<uint8_t> plain(page.size());
    size_t at = 0;
    for (size_t piece : pieces) {
      BlowfishCfbDecrypt(*state, cipher.data() + at, plain.data() + at, piece);
      at += piece;
    }
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + static_cast<long>(at), plain.begin()))
        << pieces.size() << " pieces";
    EXPECT_EQ(0, std::memcmp(state->Feedback, cipher.data() + at - 8, 8));
  }
}

// Enciphering several streams side by side gives for each what one stream from the vector
// gives, for any number of streams (in whole groups of lanes, a group and a rest, a rest
// alone), in place or not, and leaves the feedback register as it was.
TEST(BlowfishCfb, StreamsEncipheredSideBySideMatchOneStreamEach) {
  RandomSource random(23);
  auto state = Keyed(Hex("1F1E1D1C1B1A19180706"));
  for (const size_t pages : {size_t{1}, size_t{3}, size_t{8}, size_t{13}, size_t{16}}) {
    for (const bool in_place : {false, true}) {
      const size_t count = pages == 13 ? 4096 : 301;
      std::vector<std::vector<uint8_t>> plain(pages, std::vector<uint8_t>(count));
      for (auto& page : plain)
        for (uint8_t& b : page) b = static_cast<uint8_t>(random.Next32());
      std::vector<std::vector<uint8_t>> out = plain;
      if (!in_place)
        for (auto& page : out) std::fill(page.begin(), page.end(), 0);
      std::vector<const uint8_t*> ins;
      std::vector<uint8_t*> outs;
      for (size_t k = 0; k < pages; ++k) {
        ins.push_back(in_place ? out[k].data() : plain[k].data());
        outs.push_back(out[k].data());
      }
      std::memset(state->Feedback, 0x5A, 8);
      BlowfishCfbEncryptStreams(*state, ins.data(), outs.data(), pages, count);
      EXPECT_EQ(std::vector<uint8_t>(8, 0x5A),
                std::vector<uint8_t>(state->Feedback, state->Feedback + 8));
      for (size_t k = 0; k < pages; ++k) {
        BlowfishResetIV(*state);
        std::vector<uint8_t> expected(count);
        BlowfishCfbEncrypt(*state, plain[k].data(), expected.data(), count);
        EXPECT_EQ(expected, out[k]) << pages << " streams, stream " << k
                                    << (in_place ? ", in place" : "");
      }
    }
  }
}

// Any range of a page deciphers on its own to what deciphering the whole page from the vector
// gives there, and touches no byte outside it: ranges in the first eight bytes (whose
// registers hold the vector), across the eighth, whole groups of lanes and rests (of 8 and
// of 64), the last byte, the whole page; the feedback register is left alone.
TEST_P(BlowfishCfbLanes, AnyRangeOfAPageDeciphersOnItsOwn) {
  RandomSource random(31);
  auto state = KeyedForPath(Hex("A0B1C2D3E4F5061728"));
  std::vector<uint8_t> page(4096);
  for (uint8_t& b : page) b = static_cast<uint8_t>(random.Next32());
  BlowfishResetIV(*state);
  std::vector<uint8_t> cipher(page.size());
  BlowfishCfbEncrypt(*state, page.data(), cipher.data(), page.size());
  struct TRange {
    size_t from, count;
  };
  const TRange ranges[] = {{0, 1},  {0, 8},     {3, 2},    {7, 1},    {7, 2},  {5, 20},
                           {8, 1},  {8, 8},     {9, 63},   {63, 2},   {64, 64}, {100, 17},
                           {4095, 1}, {4088, 8}, {4000, 96}, {0, 4096}, {1, 4095}, {12, 0},
                           {0, 12},   {0, 64},   {0, 65},   {0, 72},   {0, 200}, {6, 58},
                           {8, 64},   {8, 127},  {57, 12},  {64, 640}, {4032, 64}, {4085, 11}};
  std::memset(state->Feedback, 0x3C, 8);
  for (const TRange& range : ranges) {
    std::vector<uint8_t> out(page.size(), 0xEE);
    BlowfishCfbDecryptRange(*state, cipher.data(), out.data(), range.from, range.count);
    for (size_t i = 0; i < out.size(); ++i) {
      const bool inside = i >= range.from && i < range.from + range.count;
      ASSERT_EQ(out[i], inside ? page[i] : 0xEE)
          << "byte " << i << " of range " << range.from << "+" << range.count;
    }
  }
  EXPECT_EQ(std::vector<uint8_t>(8, 0x3C), std::vector<uint8_t>(state->Feedback, state->Feedback + 8));
}

}  // namespace
