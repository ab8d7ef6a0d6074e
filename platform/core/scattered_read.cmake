# Many positioned reads of one descriptor in few system calls: a page cache's batch of part
# page reads.
target_sources(kestrum_platform_core PRIVATE
  scattered_read.cpp)

kestrum_test(platform_core_scattered_read_test
  SOURCES scattered_read_test.cpp
  LIBS kestrum_platform_core)
