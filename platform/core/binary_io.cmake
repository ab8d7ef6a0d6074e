# Little-endian binary writer and reader over streams.
target_sources(kestrum_platform_core PRIVATE binary_io.cpp)

kestrum_test(binary_io_test
  SOURCES binary_io_test.cpp
  LIBS kestrum_platform_core)
