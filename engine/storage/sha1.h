// SHA-1 as a write-only stream: bytes written to it are digested, and Final yields the 20-byte
// digest value. The engine's digest value is the five state words H0..H4, each stored least
// significant byte first; it differs from the usual SHA-1 byte string only in the byte order
// inside each word ("abc" gives 36 3e 99 a9 ..., the usual form a9 99 3e 36 ...). Stored
// master keys and passwords use this form.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/stream.h"

class TSha1Stream : public TStream {
 public:
  // Starts a new digest.
  TSha1Stream() { Reset(); }

  // Digests count bytes of buffer and returns count.
  int64_t Write(const void* buffer, int64_t count) override;
  // Reads nothing: returns 0.
  int64_t Read(void* buffer, int64_t count) override { return 0; }
  // Changes nothing: returns 0.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return 0; }

  // Digests one byte.
  void UpdateByte(uint8_t value);
  // Finishes the digest and returns the digest value as a 20-byte string; the stream is reset.
  std::string GetDigestString();
  // Starts a new digest.
  void Reset();
  void Init() { Reset(); }
  // Finishes the digest (padding and bit length), writes the 20-byte digest value into
  // digest and resets the stream.
  void Final(uint8_t digest[20]);

 private:
  // Compresses the current 64-byte block into H.
  void TransformBlock();
  // Feeds the 8 bytes of value most significant first.
  void WriteReversed(uint64_t value);

  uint64_t blocks_ = 0;   // 64-byte blocks processed
  int position_ = 0;      // bytes in the current block, 0..63
  uint32_t w_[80] = {};   // message schedule; w_[0..15] hold the current block big-endian
  uint32_t h_[5] = {};    // state words H0..H4
};

// The digest value of text's bytes; 20 zero bytes when text is empty.
void Sha1OfString(const std::string& text, uint8_t digest[20]);
