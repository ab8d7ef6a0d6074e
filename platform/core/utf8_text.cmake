# UTF-8 text by characters: decoding, encoding, letter case and plain Latin letters.
target_sources(kestrum_platform_core PRIVATE utf8_text.cpp)

kestrum_test(utf8_text_test
  SOURCES utf8_text_test.cpp
  LIBS kestrum_platform_core)
