# The lock file that keeps a program to one running copy per user session.
target_sources(kestrum_platform_core PRIVATE instance_lock.cpp)

kestrum_test(platform_core_instance_lock_test
  SOURCES instance_lock_test.cpp
  LIBS kestrum_platform_core)
