# Positioned reads served from a shared mapping of the file: the engine's page file reads
# its database through it.
target_sources(kestrum_platform_core PRIVATE
  mapped_file.cpp)

kestrum_test(platform_core_mapped_file_test
  SOURCES mapped_file_test.cpp
  LIBS kestrum_platform_core)
