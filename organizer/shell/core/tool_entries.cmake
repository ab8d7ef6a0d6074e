# The user's Tools menu entries in Settings.ini.
target_sources(kestrum_shell_core PRIVATE tool_entries.cpp tool_entries.h)

kestrum_test(tool_entries_test
  SOURCES tool_entries_test.cpp
  LIBS kestrum_shell_core
  QT)
