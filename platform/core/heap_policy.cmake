# The programs' heap policy: freed memory kept for reuse.
target_sources(kestrum_platform_core PRIVATE
  heap_policy.cpp)

kestrum_test(platform_core_heap_policy_test
  SOURCES heap_policy_test.cpp
  LIBS kestrum_platform_core)
