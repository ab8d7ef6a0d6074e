# A label that cuts a text too wide for it with an ellipsis.
target_sources(kestrum_platform_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/elided_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elided_label.h)

kestrum_test(elided_label_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/elided_label_test.cpp
  LIBS kestrum_platform_gui
  QT)
