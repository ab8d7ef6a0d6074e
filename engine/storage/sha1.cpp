// SHA-1 digests for the engine's master key and user passwords, packaged as a stream so any
// stream copy can feed it. Bottom layer of the engine, beside the ciphers.
#include "engine/storage/sha1.h"

#include <cstring>

namespace {

// Valid for bits from 1 to 31, since a shift by 32 would be undefined; the callers pass 1, 5 and
// 30.
uint32_t Rotl(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

}  // namespace

int64_t TSha1Stream::Write(const void* buffer, int64_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  for (int64_t i = 0; i < count; ++i) UpdateByte(bytes[i]);
  // A negative count skips the loop and is reported as 0 bytes written.
  return count < 0 ? 0 : count;
}

void TSha1Stream::UpdateByte(uint8_t value) {
  // Byte 5 of a block lands in w_[1], shifted left by 16. The OR relies on the word having been
  // zero before its first byte.
  w_[position_ / 4] |= static_cast<uint32_t>(value) << (24 - 8 * (position_ % 4));
  if (++position_ == 64) {
    TransformBlock();
    ++blocks_;
    position_ = 0;
    std::memset(w_, 0, sizeof w_);
  }
}

void TSha1Stream::Reset() {
  blocks_ = 0;
  position_ = 0;
  std::memset(w_, 0, sizeof w_);
  h_[0] = 0x67452301;
  h_[1] = 0xEFCDAB89;
  h_[2] = 0x98BADCFE;
  h_[3] = 0x10325476;
  h_[4] = 0xC3D2E1F0;
}

void TSha1Stream::TransformBlock() {
  // Rounds 16 to 79 take words derived from the block, overwriting the previous block's schedule.
  for (int t = 16; t < 80; ++t) w_[t] = Rotl(w_[t - 3] ^ w_[t - 8] ^ w_[t - 14] ^ w_[t - 16], 1);
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f;
    uint32_t k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t temp = Rotl(a, 5) + f + e + k + w_[t];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
}

void TSha1Stream::WriteReversed(uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) UpdateByte(static_cast<uint8_t>(value >> shift));
}

void TSha1Stream::Final(uint8_t digest[20]) {
  // Taken before padding, because UpdateByte advances position_ and blocks_; "abc" gives 24.
  const uint64_t bit_length = blocks_ * 512 + static_cast<uint64_t>(position_) * 8;
  UpdateByte(0x80);
  // With 57 to 63 bytes used, the length no longer fits in this block. Eight zeros complete it and
  // run into the next: from 57, seven fill the block and one leaves position_ at 1.
  if (position_ > 56)
    for (int i = 0; i < 8; ++i) UpdateByte(0);
  while (position_ != 56) UpdateByte(0);
  // These bytes fill positions 56 to 63, so the last one triggers TransformBlock and h_ is final
  // before it is read below.
  WriteReversed(bit_length);
  for (int i = 0; i < 5; ++i)
    for (int byte = 0; byte < 4; ++byte) digest[4 * i + byte] = static_cast<uint8_t>(h_[i] >> (8 * byte));
  Reset();
}

std::string TSha1Stream::GetDigestString() {
  uint8_t digest[20];
  Final(digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

void Sha1OfString(const std::string& text, uint8_t digest[20]) {
  // Differs from calling Final on an unused stream, which gives the digest of the empty message.
  if (text.empty()) {
    std::memset(digest, 0, 20);
    return;
  }
  TSha1Stream stream;
  stream.Write(text.data(), static_cast<int64_t>(text.size()));
  stream.Final(digest);
}
