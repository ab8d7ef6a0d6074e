// The Blowfish block cipher (16 rounds, 64-bit blocks, keys of 8 to 448 bits) in 8-bit
// cipher-feedback mode, which the page file uses for strong page encryption. Blocks are
// read and written as two big-endian 32-bit halves.
#pragma once

#include <cstddef>
#include <cstdint>

// Keyed cipher state. A value-initialised state ({}) is unkeyed: all tables and the vector
// are zero.
struct TBlowfishState {
  uint8_t IV[8];           // initialisation vector
  uint8_t Feedback[8];     // cipher-feedback register
  uint32_t S[4][256];      // S-boxes
  uint32_t P[18];          // P-array
  // The S-boxes and the P-array taken apart by byte: SBytes[box][k][entry] is byte k (the
  // least significant first) of S[box][entry], PBytes[i][k] byte k of P[i]. Deciphering with
  // the processor's wide vector unit looks up 64 bytes of one of them at a time.
  uint8_t SBytes[4][4][256];
  uint8_t PBytes[18][4];
  // Deciphering takes 64 bytes at a time on the processor's wide vector unit (byte permutes
  // of 512-bit registers) rather than 8 side by side: set by BlowfishInit where the processor
  // has the unit. REQUIRES: on only where BlowfishWideUnitPresent().
  bool WideLanes;
};

// The published start values of the P-array and the S-boxes.
extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

// Keys state with key_bits / 8 bytes of key, then sets the vector (iv, or eight 0xFF bytes
// enciphered with the new key when iv is null) and copies it into the feedback register.
// A key_bits outside 8..448 or not a multiple of 8 leaves state exactly as it was.
void BlowfishInit(TBlowfishState& state, const uint8_t* key, int key_bits,
                  const uint8_t* iv = nullptr);

// Enciphers one 8-byte block. in and out may be the same.
void BlowfishEncryptBlock(const TBlowfishState& state, const uint8_t in[8], uint8_t out[8]);

// 8-bit cipher feedback over count bytes, continuing from the feedback register (which is not
// reset between calls). in and out may be the same.
void BlowfishCfbEncrypt(TBlowfishState& state, const uint8_t* in, uint8_t* out, size_t count);
void BlowfishCfbDecrypt(TBlowfishState& state, const uint8_t* in, uint8_t* out, size_t count);
// Deciphers bytes [from, from + count) of a stream enciphered in 8-bit cipher feedback from the
// vector (one page), into the same places of out: byte i needs only the eight bytes of stream
// before it (the vector before the first eight), so any range is deciphered on its own, with
// what deciphering the whole stream gives there. stream holds the whole stream's ciphertext up
// to from + count; out must not overlap it. The feedback register is left alone.
void BlowfishCfbDecryptRange(const TBlowfishState& state, const uint8_t* stream, uint8_t* out,
                             size_t from, size_t count);

// 8-bit cipher feedback over count bytes of each of pages streams, every one started from the
// vector: what BlowfishResetIV followed by BlowfishCfbEncrypt gives for each, the streams
// enciphered side by side (one stream is a chain of blocks, each waiting for the one before).
// The feedback register is left alone. in[k] and out[k] may be the same; streams must not
// overlap otherwise.
void BlowfishCfbEncryptStreams(const TBlowfishState& state, const uint8_t* const* in,
                               uint8_t* const* out, size_t pages, size_t count);

// Whether this processor has the wide vector unit TBlowfishState::WideLanes uses.
bool BlowfishWideUnitPresent();

// Copies the vector into the feedback register.
void BlowfishResetIV(TBlowfishState& state);
