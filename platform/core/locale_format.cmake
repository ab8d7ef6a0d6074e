# Numbers and date-times as text under a locale: float formatting, reading numbers and dates.
target_sources(kestrum_platform_core PRIVATE locale_format.cpp)

kestrum_test(locale_format_test
  SOURCES locale_format_test.cpp
  LIBS kestrum_platform_core)
