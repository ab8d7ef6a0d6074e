# The date chooser of the dialogs' date fields: the hook the shell's windows fill in, and the
# plain calendar that stands in until they do.
target_sources(kestrum_shell_core PRIVATE show_date_picker.cpp show_date_picker.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(shell_core_date_picker_test
  SOURCES show_date_picker_test.cpp
  LIBS kestrum_shell_core Qt6::Test
  QT)
