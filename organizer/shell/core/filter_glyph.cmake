# The pictures of the areas' filter buttons.
target_sources(kestrum_shell_core PRIVATE filter_glyph.cpp)

kestrum_test(shell_core_filter_glyph_test
  SOURCES filter_glyph_test.cpp
  LIBS kestrum_shell_core
  QT)
