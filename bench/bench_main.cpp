// Entry point of the engine benchmarks. Each benchmark family has a Solvane and an SQLite
// variant over the same data; compare their times as ratios.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
