// Cached page reads and writes of the page file beside plain pread/pwrite of the same pages
// on the same file. Each Solvane benchmark also times the plain loop for the same number of
// pages and reports the ratio as the counter "vs_plain" (below 1: faster than the system
// calls alone). Neither side flushes to disk (the page file's FlushToDisk is off).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/qvo_file.h"

namespace {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kFilePages = 4000;  // the page cache then holds 1000 pages
constexpr uint32_t kWorkingPages = 512;

// A scratch database file of kFilePages pages, removed at the end.
class TBenchFile {
 public:
  TBenchFile() {
    char name[] = "/tmp/solvane_bench_XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    std::vector<uint8_t> page(kPage);
    for (uint32_t n = 0; n < kFilePages; ++n) {
      for (uint32_t i = 0; i < kPage; ++i) page[i] = static_cast<uint8_t>(n + i);
      (void)!pwrite(fd, page.data(), kPage, int64_t{n} * kPage);
    }
    close(fd);
  }
  ~TBenchFile() { unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }

  std::unique_ptr<TQvoFile> Open() const {
    const TQvoKeySettings keys;
    auto file = std::make_unique<TQvoFile>();
    file->SetXORKeyBuf(keys.WeakKey.data(), static_cast<uint32_t>(keys.WeakKey.size()));
    file->SetBlowKeyBuf(keys.DefaultStrongKey.data(),
                        static_cast<uint32_t>(keys.DefaultStrongKey.size()));
    file->SetWriteAccess(true);
    file->SetFlushToDisk(false);
    file->OpenQvoFile(path_);
    file->SetCacheEnabled(true);
    return file;
  }

 private:
  std::string path_;
};

double SecondsFor(int64_t rounds, const std::function<void(int64_t)>& round) {
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < rounds; ++i) round(i);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uint32_t PageAddress(int64_t i) { return static_cast<uint32_t>(i % kWorkingPages) * kPage; }

// Runs the Solvane loop under the benchmark, then times it and the plain loop for the same
// number of rounds and reports their ratio.
void RunWithRatio(benchmark::State& state, const std::function<void(int64_t)>& solvane,
                  const std::function<void(int64_t)>& plain, int64_t pages_per_round) {
  int64_t i = 0;
  for (auto _ : state) solvane(i++);
  const int64_t rounds = std::max<int64_t>(state.iterations(), 1000);
  const double solvane_seconds = SecondsFor(rounds, solvane);
  const double plain_seconds = SecondsFor(rounds, plain);
  state.counters["vs_plain"] = solvane_seconds / plain_seconds;
  state.SetBytesProcessed(state.iterations() * pages_per_round * kPage);
}

// One page per iteration with the system calls alone, on a descriptor opened with open_flags.
void PlainLoop(benchmark::State& state, int open_flags,
               const std::function<void(int fd, int64_t i)>& round) {
  const TBenchFile bench_file;
  const int fd = open(bench_file.Path().c_str(), open_flags);
  int64_t i = 0;
  for (auto _ : state) round(fd, i++);
  state.SetBytesProcessed(state.iterations() * kPage);
  close(fd);
}

// Reads of pages that are in the cache (plain table data, or strongly enciphered pages,
// which are deciphered only when they are read into the cache).
void BM_PageRead_Solvane(benchmark::State& state) {
  const TBenchFile bench_file;
  auto file = bench_file.Open();
  const auto flags = static_cast<uint8_t>(state.range(0));
  const int fd = open(bench_file.Path().c_str(), O_RDONLY);
  std::vector<uint8_t> page(kPage);
  for (uint32_t n = 0; n < kWorkingPages; ++n)
    file->ReadData(page.data(), n * kPage, flags, 1, kPage);
  RunWithRatio(
      state,
      [&](int64_t i) {
        file->ReadData(page.data(), PageAddress(i), flags, 1, kPage);
        benchmark::DoNotOptimize(page.data());
      },
      [&](int64_t i) {
        (void)!pread(fd, page.data(), kPage, PageAddress(i));
        benchmark::DoNotOptimize(page.data());
      },
      1);
  close(fd);
}
BENCHMARK(BM_PageRead_Solvane)->Arg(1)->Arg(5);

void BM_PageRead_Pread(benchmark::State& state) {
  std::vector<uint8_t> page(kPage);
  PlainLoop(state, O_RDONLY, [&](int fd, int64_t i) {
    (void)!pread(fd, page.data(), kPage, PageAddress(i));
    benchmark::DoNotOptimize(page.data());
  });
}
BENCHMARK(BM_PageRead_Pread);

// Whole-page writes outside a transaction: copied into the cache and written through.
void BM_PageWrite_Solvane(benchmark::State& state) {
  const TBenchFile bench_file;
  auto file = bench_file.Open();
  const auto flags = static_cast<uint8_t>(state.range(0));
  const int fd = open(bench_file.Path().c_str(), O_RDWR);
  std::vector<uint8_t> page(kPage, 0x5A);
  RunWithRatio(
      state, [&](int64_t i) { file->WriteData(page.data(), PageAddress(i), flags, 1, kPage); },
      [&](int64_t i) { (void)!pwrite(fd, page.data(), kPage, PageAddress(i)); }, 1);
  close(fd);
}
BENCHMARK(BM_PageWrite_Solvane)->Arg(1)->Arg(5);

void BM_PageWrite_Pwrite(benchmark::State& state) {
  const std::vector<uint8_t> page(kPage, 0x5A);
  PlainLoop(state, O_RDWR,
            [&](int fd, int64_t i) { (void)!pwrite(fd, page.data(), kPage, PageAddress(i)); });
}
BENCHMARK(BM_PageWrite_Pwrite);

// A transaction that changes 64 pages and commits (their old bytes going to the journal
// first), against pwrite of the same 64 pages.
void BM_TransactionOf64Pages_Solvane(benchmark::State& state) {
  const TBenchFile bench_file;
  auto file = bench_file.Open();
  const int fd = open(bench_file.Path().c_str(), O_RDWR);
  std::vector<uint8_t> page(kPage, 0x3C);
  RunWithRatio(
      state,
      [&](int64_t i) {
        file->StartTransaction();
        for (int64_t n = 0; n < 64; ++n)
          file->WriteData(page.data(), PageAddress(i * 64 + n), 1, 1, kPage);
        file->Commit();
      },
      [&](int64_t i) {
        for (int64_t n = 0; n < 64; ++n)
          (void)!pwrite(fd, page.data(), kPage, PageAddress(i * 64 + n));
      },
      64);
  close(fd);
}
BENCHMARK(BM_TransactionOf64Pages_Solvane);

}  // namespace
