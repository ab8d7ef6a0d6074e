# Page file: cached page reads and writes beside plain pread/pwrite of the same pages.
target_sources(solvane_bench PRIVATE pagefile_bench.cpp)
