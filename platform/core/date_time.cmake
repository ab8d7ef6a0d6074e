# Date-time values: encoding, decoding, month steps and formatting.
target_sources(kestrum_platform_core PRIVATE date_time.cpp)

kestrum_test(date_time_test
  SOURCES date_time_test.cpp
  LIBS kestrum_platform_core)
