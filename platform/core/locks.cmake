# Byte-range locks on open files (open-file-description locks).
target_sources(kestrum_platform_core PRIVATE byte_range_lock.cpp)

kestrum_test(platform_core_locks_test
  SOURCES byte_range_lock_test.cpp
  LIBS kestrum_platform_core)
