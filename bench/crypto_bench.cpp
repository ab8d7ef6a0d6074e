// Throughput of CRC-32, SHA-1, Blowfish CFB-8 and the XOR scrambler over buffers of one
// database page (4096 bytes) and larger; CRC-32 runs beside zlib's for comparison.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/blowfish.h"
#include "engine/storage/crc32.h"
#include "engine/storage/sha1.h"
#include "engine/storage/xor_scramble.h"
#include "platform/core/random.h"

namespace {

// The fixed seed makes the sequence repeat, so two calls with the same size return the same bytes
// and the two CRC-32 benchmarks checksum identical data. A shorter buffer equals the start of a
// longer one.
std::vector<uint8_t> RandomBytes(size_t size) {
  RandomSource random(1);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.Next32());
  return bytes;
}

void BM_Crc32_Solvane(benchmark::State& state) {
  const auto buffer = RandomBytes(static_cast<size_t>(state.range(0)));
  // The checksum is otherwise unused, so DoNotOptimize keeps the compiler from dropping the call
  // being timed.
  for (auto _ : state) benchmark::DoNotOptimize(Crc32(buffer.data(), buffer.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32_Solvane)->Arg(4096)->Arg(1 << 20);

void BM_Crc32_Zlib(benchmark::State& state) {
  const auto buffer = RandomBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32(0L, buffer.data(), static_cast<uInt>(buffer.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32_Zlib)->Arg(4096)->Arg(1 << 20);

void BM_Sha1_Solvane(benchmark::State& state) {
  const auto buffer = RandomBytes(static_cast<size_t>(state.range(0)));
  uint8_t digest[20];
  for (auto _ : state) {
    // A new stream for each pass, because Final ends the digest. Set-up and padding are therefore
    // timed too, which weighs on short input: SHA-1 pads 64 bytes to two 64-byte blocks, but 4096
    // bytes to 65 blocks instead of 64.
    TSha1Stream stream;
    stream.Write(buffer.data(), static_cast<int64_t>(buffer.size()));
    stream.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha1_Solvane)->Arg(64)->Arg(4096);

// A page enciphered, as every page written costs, or deciphered, as every page read from the
// file into the cache costs.
void BlowfishCfb8(benchmark::State& state,
                  void (*cipher_bytes)(TBlowfishState&, const uint8_t*, uint8_t*, size_t)) {
  const auto page = RandomBytes(4096);
  std::vector<uint8_t> out(page.size());
  auto cipher = std::make_unique<TBlowfishState>();
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The key length is given in bits: 16 bytes are 128. The key is set up once outside the loop, so
  // its cost stays out of the throughput; BM_BlowfishInit times it alone.
  BlowfishInit(*cipher, key, 128);
  for (auto _ : state) {
    // CFB carries its feedback from one call to the next, so without the reset each pass would
    // continue the chain of the pass before instead of starting a page.
    BlowfishResetIV(*cipher);
    cipher_bytes(*cipher, page.data(), out.data(), page.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
void BM_BlowfishCfb8_Encrypt(benchmark::State& state) { BlowfishCfb8(state, BlowfishCfbEncrypt); }
BENCHMARK(BM_BlowfishCfb8_Encrypt);
void BM_BlowfishCfb8_Decrypt(benchmark::State& state) { BlowfishCfb8(state, BlowfishCfbDecrypt); }
BENCHMARK(BM_BlowfishCfb8_Decrypt);

// A page deciphered as the page cache deciphers what is read of it: ranges of range(1) bytes,
// on the 8-lane path (range(0) 0) or the wide vector unit (1, where the processor has it).
void BM_BlowfishCfb8_DecryptRanges(benchmark::State& state) {
  const auto page = RandomBytes(4096);
  std::vector<uint8_t> out(page.size());
  auto cipher = std::make_unique<TBlowfishState>();
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  BlowfishInit(*cipher, key, 128);
  // Set after BlowfishInit so that this choice stands: range(0) of 0 keeps the 8-lane path even
  // where the wide unit is present.
  cipher->WideLanes = state.range(0) != 0 && BlowfishWideUnitPresent();
  // Without the unit the run is reported as an error and its loop does not iterate, so no 8-lane
  // time appears under the wide setting.
  if (state.range(0) != 0 && !cipher->WideLanes) state.SkipWithError("no wide vector unit");
  const auto range = static_cast<size_t>(state.range(1));
  for (auto _ : state) {
    // The length is not clipped at the page's end, so range(1) must divide 4096: 64 gives 64
    // calls, 4096 gives one.
    for (size_t from = 0; from < page.size(); from += range)
      BlowfishCfbDecryptRange(*cipher, page.data(), out.data(), from, range);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_BlowfishCfb8_DecryptRanges)->ArgsProduct({{0, 1}, {64, 4096}});

void BM_BlowfishInit(benchmark::State& state) {
  auto cipher = std::make_unique<TBlowfishState>();
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Only time is reported here, since the work depends on the key and not on an amount of data.
  for (auto _ : state) {
    BlowfishInit(*cipher, key, 128);
    benchmark::DoNotOptimize(cipher->P);
  }
}
BENCHMARK(BM_BlowfishInit);

void BM_XorScramble(benchmark::State& state) {
  const auto page = RandomBytes(4096);
  std::vector<uint8_t> out(page.size());
  // Drawn from the same seed as the page, so the key equals the page's first 71 bytes.
  const auto key = RandomBytes(71);
  for (auto _ : state) {
    XorScramble(page.data(), out.data(), key.data(), 7, static_cast<int>(key.size()), page.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_XorScramble);

}  // namespace
