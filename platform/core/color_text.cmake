# Colours written as texts in settings files.
target_sources(kestrum_platform_core PRIVATE color_text.cpp)

kestrum_test(color_text_test
  SOURCES color_text_test.cpp
  LIBS kestrum_platform_core)
