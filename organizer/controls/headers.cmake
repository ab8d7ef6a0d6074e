# Every control header in one translation unit, so that the controls can be used side by side.
kestrum_test(controls_headers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_headers_test.cpp
  LIBS kestrum_controls
  QT)
