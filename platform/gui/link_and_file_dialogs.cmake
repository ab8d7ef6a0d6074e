# File open and save dialogs that tests can answer, the hyperlink label, and the opening of
# programs, documents and addresses.
target_sources(kestrum_platform_gui PRIVATE
  file_dialogs.cpp file_dialogs.h
  hyperlink_label.cpp hyperlink_label.h
  shell_open.cpp shell_open.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(file_dialogs_test
  SOURCES file_dialogs_test.cpp shell_open_test.cpp
  LIBS kestrum_platform_gui Qt6::Test
  QT)
