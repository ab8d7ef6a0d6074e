# Throughput of the engine's checksums and ciphers on page-sized buffers; CRC-32 beside
# zlib's as the reference.
find_package(ZLIB REQUIRED)
target_sources(solvane_bench PRIVATE crypto_bench.cpp)
target_link_libraries(solvane_bench PRIVATE ZLIB::ZLIB)
