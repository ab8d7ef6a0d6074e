// Entry point of the engine benchmarks. Each benchmark family has a Solvane and an SQLite
// variant over the same data; compare their times as ratios. Run with kChildModeFlag, the
// program does the work of one child mode instead (see bench_support.h).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_support.h"
#include "platform/core/heap_policy.h"

int main(int argc, char** argv) {
  // The heap policy of the organizer's programs, for both engines alike (see heap_policy.h).
  KeepFreedHeapForReuse();
  if (argc >= 3 && std::strcmp(argv[1], bench::kChildModeFlag) == 0) {
    const auto mode = bench::ChildModes().find(argv[2]);
    if (mode == bench::ChildModes().end()) return 2;
    return mode->second(std::vector<std::string>(argv + 3, argv + argc));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
