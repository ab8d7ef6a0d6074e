# Byte-range locks on open file descriptions, and positioned whole reads and writes: what the
# engine's page file and lock file need of the system's files.
target_sources(kestrum_platform_core PRIVATE
  byte_range_lock.cpp
  positioned_io.cpp)

kestrum_test(platform_core_locks_test
  SOURCES byte_range_lock_test.cpp positioned_io_test.cpp
  LIBS kestrum_platform_core)
