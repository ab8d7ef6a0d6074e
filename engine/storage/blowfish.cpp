// Blowfish for the engine's strong page encryption: the key schedule, the block function and
// the byte-wise cipher-feedback mode. Part of the engine's bottom layer; the page file above
// keeps one state per database and resets the feedback register after every page.
#include "engine/storage/blowfish.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTRUM_BLOWFISH_WIDE 1
#endif

namespace {

uint32_t F(const TBlowfishState& s, uint32_t x) {
  return ((s.S[0][x >> 24] + s.S[1][(x >> 16) & 0xFF]) ^ s.S[2][(x >> 8) & 0xFF]) + s.S[3][x & 0xFF];
}

void EncryptHalves(const TBlowfishState& s, uint32_t& left, uint32_t& right) {
  uint32_t l = left;
  uint32_t r = right;
  for (int i = 0; i < 16; i += 2) {
    l ^= s.P[i];
    r ^= F(s, l);
    r ^= s.P[i + 1];
    l ^= F(s, r);
  }
  left = r ^ s.P[17];
  right = l ^ s.P[16];
}

// EncryptHalves of n independent blocks, round by round together.
template <size_t n>
void EncryptLanes(const TBlowfishState& s, uint32_t (&left)[n], uint32_t (&right)[n]) {
  for (int i = 0; i < 16; i += 2) {
    for (size_t k = 0; k < n; ++k) {
      left[k] ^= s.P[i];
      right[k] ^= F(s, left[k]);
    }
    for (size_t k = 0; k < n; ++k) {
      right[k] ^= s.P[i + 1];
      left[k] ^= F(s, right[k]);
    }
  }
  for (size_t k = 0; k < n; ++k) {
    const uint32_t l = left[k];
    left[k] = right[k] ^ s.P[17];
    right[k] = l ^ s.P[16];
  }
}

uint32_t ReadBigEndian(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void WriteBigEndian(uint32_t value, uint8_t* p) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

// One byte of cipher feedback: the keystream byte for the current register, and the register
// shifted to take the ciphertext byte.
uint8_t KeystreamByte(const TBlowfishState& state) {
  uint8_t block[8];
  BlowfishEncryptBlock(state, state.Feedback, block);
  return block[0];
}

void ShiftIn(TBlowfishState& state, uint8_t cipher_byte) {
  std::memmove(state.Feedback, state.Feedback + 1, 7);
  state.Feedback[7] = cipher_byte;
}

#ifdef KESTRUM_BLOWFISH_WIDE
// The wide path keeps 64 blocks in byte planes: a 32-bit half of the 64 blocks is four 512-bit
// registers, plane k holding byte k (the least significant first) of each block's half. An
// S-box look-up is then a byte permute of each of the box's four byte planes (two 128-entry
// permutes chosen by the index's top bit), and the halves' additions carry from plane to plane.
#define KESTRUM_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define KESTRUM_WIDE_INLINE KESTRUM_WIDE_TARGET __attribute__((always_inline)) inline

struct TWideHalf {
  __m512i plane[4];
};

KESTRUM_WIDE_INLINE __m512i LookUpPlane(const uint8_t* table, __m512i index, __mmask64 upper) {
  const __m512i lower_half = _mm512_permutex2var_epi8(_mm512_loadu_si512(table), index,
                                                      _mm512_loadu_si512(table + 64));
  const __m512i upper_half = _mm512_permutex2var_epi8(_mm512_loadu_si512(table + 128), index,
                                                      _mm512_loadu_si512(table + 192));
  return _mm512_mask_blend_epi8(upper, lower_half, upper_half);
}

KESTRUM_WIDE_INLINE void LookUpBox(const uint8_t (*box)[256], __m512i index, TWideHalf& out) {
  const __mmask64 upper = _mm512_movepi8_mask(index);
  for (int k = 0; k < 4; ++k) out.plane[k] = LookUpPlane(box[k], index, upper);
}

// sum += term, 32 bits in each block: the carry of each plane's bytes goes into the next.
KESTRUM_WIDE_INLINE void AddHalves(TWideHalf& sum, const TWideHalf& term) {
  const __m512i ones = _mm512_set1_epi8(-1);
  __m512i low = _mm512_add_epi8(sum.plane[0], term.plane[0]);
  __mmask64 carry = _mm512_cmplt_epu8_mask(low, sum.plane[0]);
  sum.plane[0] = low;
  for (int k = 1; k < 4; ++k) {
    const __m512i plain_sum = _mm512_add_epi8(sum.plane[k], term.plane[k]);
    if (k < 3) {
      // A carry out of this plane: the bytes' own, or a carry in to a byte of 0xFF.
      const __mmask64 own = _mm512_cmplt_epu8_mask(plain_sum, sum.plane[k]);
      const __mmask64 through = _mm512_mask_cmpeq_epi8_mask(carry, plain_sum, ones);
      sum.plane[k] = _mm512_mask_sub_epi8(plain_sum, carry, plain_sum, ones);
      carry = _kor_mask64(own, through);
    } else {
      sum.plane[k] = _mm512_mask_sub_epi8(plain_sum, carry, plain_sum, ones);
    }
  }
}

KESTRUM_WIDE_INLINE void XorHalves(TWideHalf& to, const TWideHalf& from) {
  for (int k = 0; k < 4; ++k) to.plane[k] = _mm512_xor_si512(to.plane[k], from.plane[k]);
}

KESTRUM_WIDE_INLINE void XorP(TWideHalf& to, const uint8_t* bytes) {
  for (int k = 0; k < 4; ++k)
    to.plane[k] = _mm512_xor_si512(to.plane[k], _mm512_set1_epi8(static_cast<char>(bytes[k])));
}

// half ^= F(x): ((S0[x3] + S1[x2]) ^ S2[x1]) + S3[x0].
KESTRUM_WIDE_INLINE void XorF(const TBlowfishState& s, const TWideHalf& x, TWideHalf& half) {
  TWideHalf sum, term;
  LookUpBox(s.SBytes[0], x.plane[3], sum);
  LookUpBox(s.SBytes[1], x.plane[2], term);
  AddHalves(sum, term);
  LookUpBox(s.SBytes[2], x.plane[1], term);
  XorHalves(sum, term);
  LookUpBox(s.SBytes[3], x.plane[0], term);
  AddHalves(sum, term);
  XorHalves(half, sum);
}

// Deciphers n groups of up to 64 bytes each as DecipherBytes does, group g from
// registers + 64 * g; bytes outside a group's mask are neither read nor written. The register
// of byte k begins at registers[k], so plane k of the left half (byte 3 - k of the big-endian
// word) is the 64 bytes from registers + 3 - k, of the right half those from
// registers + 7 - k. The groups' rounds are interleaved: each round's look-ups wait on the
// round before, and a second group gives the unit work while they do.
template <int n>
KESTRUM_WIDE_INLINE void DecipherGroups(const TBlowfishState& s, const uint8_t* registers,
                                        uint8_t* out, const __mmask64 (&mask)[n]) {
  TWideHalf left[n], right[n];
  for (int g = 0; g < n; ++g) {
    for (int k = 0; k < 4; ++k) {
      left[g].plane[k] = _mm512_maskz_loadu_epi8(mask[g], registers + 64 * g + 3 - k);
      right[g].plane[k] = _mm512_maskz_loadu_epi8(mask[g], registers + 64 * g + 7 - k);
    }
  }
  for (int i = 0; i < 16; i += 2) {
    for (int g = 0; g < n; ++g) XorP(left[g], s.PBytes[i]);
    for (int g = 0; g < n; ++g) XorF(s, left[g], right[g]);
    for (int g = 0; g < n; ++g) XorP(right[g], s.PBytes[i + 1]);
    for (int g = 0; g < n; ++g) XorF(s, right[g], left[g]);
  }
  // The block's first byte is the top byte of its left half after the swap: right ^ P[17].
  const __m512i last = _mm512_set1_epi8(static_cast<char>(s.PBytes[17][3]));
  for (int g = 0; g < n; ++g) {
    const __m512i keystream = _mm512_xor_si512(right[g].plane[3], last);
    _mm512_mask_storeu_epi8(
        out + 64 * g, mask[g],
        _mm512_xor_si512(keystream, _mm512_maskz_loadu_epi8(mask[g], registers + 64 * g + 8)));
  }
}

// The mask of a group's first n bytes (1 <= n <= 64).
KESTRUM_WIDE_INLINE __mmask64 FirstBytes(size_t n) {
  return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
}

KESTRUM_WIDE_TARGET void DecipherBytesWide(const TBlowfishState& s, const uint8_t* registers,
                                           uint8_t* out, size_t count) {
  size_t i = 0;
  for (; i + 128 <= count; i += 128)
    DecipherGroups<2>(s, registers + i, out + i, {FirstBytes(64), FirstBytes(64)});
  const size_t rest = count - i;
  if (rest > 64)
    DecipherGroups<2>(s, registers + i, out + i, {FirstBytes(64), FirstBytes(rest - 64)});
  else if (rest > 0)
    DecipherGroups<1>(s, registers + i, out + i, {FirstBytes(rest)});
}

#endif

// Deciphers count bytes of cipher feedback whose registers are known: the register of byte k
// is registers[k..k+8) and its ciphertext registers[k + 8]. Every register is known before
// any byte is deciphered, so the blocks of several bytes are enciphered side by side, their
// rounds interleaved, which the processor runs in parallel.
void DecipherBytes(const TBlowfishState& state, const uint8_t* registers, uint8_t* out,
                   size_t count) {
#ifdef KESTRUM_BLOWFISH_WIDE
  // Below a dozen bytes a group of 64 costs more than the 8-lane path.
  if (count >= 12 && state.WideLanes) {
    DecipherBytesWide(state, registers, out, count);
    return;
  }
#endif
  constexpr size_t kLanes = 8;
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    uint32_t left[kLanes], right[kLanes];
    for (size_t k = 0; k < kLanes; ++k) {
      left[k] = ReadBigEndian(registers + i + k);
      right[k] = ReadBigEndian(registers + i + k + 4);
    }
    EncryptLanes<kLanes>(state, left, right);
    for (size_t k = 0; k < kLanes; ++k)
      out[i + k] = static_cast<uint8_t>(registers[i + k + 8] ^ (left[k] >> 24));
  }
  for (; i < count; ++i) {
    uint32_t left = ReadBigEndian(registers + i);
    uint32_t right = ReadBigEndian(registers + i + 4);
    EncryptHalves(state, left, right);
    out[i] = static_cast<uint8_t>(registers[i + 8] ^ (left >> 24));
  }
}

}  // namespace

void BlowfishInit(TBlowfishState& state, const uint8_t* key, int key_bits, const uint8_t* iv) {
  if (key_bits <= 0 || key_bits > 448 || key_bits % 8 != 0) return;
  const int key_length = key_bits / 8;
  std::memcpy(state.P, kBlowfishInitialP, sizeof state.P);
  std::memcpy(state.S, kBlowfishInitialS, sizeof state.S);
  int k = 0;
  for (uint32_t& entry : state.P) {
    uint32_t data = 0;
    for (int i = 0; i < 4; ++i) {
      data = (data << 8) | key[k];
      k = (k + 1) % key_length;
    }
    entry ^= data;
  }
  uint32_t left = 0;
  uint32_t right = 0;
  for (int i = 0; i < 18; i += 2) {
    EncryptHalves(state, left, right);
    state.P[i] = left;
    state.P[i + 1] = right;
  }
  for (auto& box : state.S) {
    for (int i = 0; i < 256; i += 2) {
      EncryptHalves(state, left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
  for (int box = 0; box < 4; ++box)
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 256; ++i)
        state.SBytes[box][k][i] = static_cast<uint8_t>(state.S[box][i] >> (8 * k));
  for (int i = 0; i < 18; ++i)
    for (int k = 0; k < 4; ++k) state.PBytes[i][k] = static_cast<uint8_t>(state.P[i] >> (8 * k));
  state.WideLanes = BlowfishWideUnitPresent();
  if (iv != nullptr) {
    std::memcpy(state.IV, iv, 8);
  } else {
    uint8_t ones[8];
    std::memset(ones, 0xFF, sizeof ones);
    BlowfishEncryptBlock(state, ones, state.IV);
  }
  BlowfishResetIV(state);
}

void BlowfishEncryptBlock(const TBlowfishState& state, const uint8_t in[8], uint8_t out[8]) {
  uint32_t left = ReadBigEndian(in);
  uint32_t right = ReadBigEndian(in + 4);
  EncryptHalves(state, left, right);
  WriteBigEndian(left, out);
  WriteBigEndian(right, out + 4);
}

void BlowfishCfbEncrypt(TBlowfishState& state, const uint8_t* in, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t cipher_byte = in[i] ^ KeystreamByte(state);
    out[i] = cipher_byte;
    ShiftIn(state, cipher_byte);
  }
}

void BlowfishCfbDecrypt(TBlowfishState& state, const uint8_t* in, uint8_t* out, size_t count) {
  std::vector<uint8_t> registers(8 + count);
  std::memcpy(registers.data(), state.Feedback, 8);
  std::memcpy(registers.data() + 8, in, count);
  DecipherBytes(state, registers.data(), out, count);
  std::memcpy(state.Feedback, registers.data() + count, 8);
}

void BlowfishCfbDecryptRange(const TBlowfishState& state, const uint8_t* stream, uint8_t* out,
                             size_t from, size_t count) {
  const size_t end = from + count;
  size_t i = from;
  if (i < 8 && i < end) {
    // The registers of the first eight bytes begin with the vector; the head goes on to the
    // 64th byte so that a range from the page's start takes whole groups.
    const size_t head_end = end < 64 ? end : 64;
    uint8_t head[72];
    std::memcpy(head, state.IV, 8);
    std::memcpy(head + 8, stream, head_end);
    DecipherBytes(state, head + i, out + i, head_end - i);
    i = head_end;
  }
  if (i < end) DecipherBytes(state, stream + (i - 8), out + i, end - i);
}

void BlowfishCfbEncryptStreams(const TBlowfishState& state, const uint8_t* const* in,
                               uint8_t* const* out, size_t pages, size_t count) {
  // Each lane carries one stream's feedback register as its two halves; shifting a ciphertext
  // byte in moves the register's bytes one place towards the left half.
  constexpr size_t kLanes = 8;
  const uint32_t iv_left = ReadBigEndian(state.IV);
  const uint32_t iv_right = ReadBigEndian(state.IV + 4);
  size_t first = 0;
  for (; first + kLanes <= pages; first += kLanes) {
    uint32_t reg_left[kLanes], reg_right[kLanes];
    for (size_t k = 0; k < kLanes; ++k) reg_left[k] = iv_left, reg_right[k] = iv_right;
    for (size_t i = 0; i < count; ++i) {
      uint32_t left[kLanes], right[kLanes];
      for (size_t k = 0; k < kLanes; ++k) left[k] = reg_left[k], right[k] = reg_right[k];
      EncryptLanes<kLanes>(state, left, right);
      for (size_t k = 0; k < kLanes; ++k) {
        const auto cipher_byte = static_cast<uint8_t>(in[first + k][i] ^ (left[k] >> 24));
        out[first + k][i] = cipher_byte;
        reg_left[k] = (reg_left[k] << 8) | (reg_right[k] >> 24);
        reg_right[k] = (reg_right[k] << 8) | cipher_byte;
      }
    }
  }
  for (; first < pages; ++first) {
    uint32_t reg_left = iv_left, reg_right = iv_right;
    for (size_t i = 0; i < count; ++i) {
      uint32_t left = reg_left, right = reg_right;
      EncryptHalves(state, left, right);
      const auto cipher_byte = static_cast<uint8_t>(in[first][i] ^ (left >> 24));
      out[first][i] = cipher_byte;
      reg_left = (reg_left << 8) | (reg_right >> 24);
      reg_right = (reg_right << 8) | cipher_byte;
    }
  }
}

void BlowfishResetIV(TBlowfishState& state) { std::memcpy(state.Feedback, state.IV, 8); }

bool BlowfishWideUnitPresent() {
#ifdef KESTRUM_BLOWFISH_WIDE
  static const bool present = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
  }();
  return present;
#else
  return false;
#endif
}
