# Basics the controls share: cursor numbers, colour names, border styles and canvas helpers.
target_sources(kestrum_platform_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cursors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp)

kestrum_test(platform_gui_basics_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_basics_test.cpp
  LIBS kestrum_platform_gui
  QT)
