# File open and save dialogs that tests can answer, and the hyperlink label.
target_sources(kestrum_platform_gui PRIVATE
  file_dialogs.cpp file_dialogs.h
  hyperlink_label.cpp hyperlink_label.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(file_dialogs_test
  SOURCES file_dialogs_test.cpp
  LIBS kestrum_platform_gui Qt6::Test
  QT)
