# The colour picker button with its menu of colours.
target_sources(kestrum_platform_gui PRIVATE color_picker_button.cpp color_picker_button.h)

kestrum_test(color_picker_button_test
  SOURCES color_picker_button_test.cpp
  LIBS kestrum_platform_gui Qt6::Test
  QT)
