# The Windows face names of the designs served by the Liberation faces, and the default font.
target_sources(kestrum_platform_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/platform_fonts.cpp)

kestrum_test(platform_gui_fonts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_fonts_test.cpp
  LIBS kestrum_platform_gui
  QT)
