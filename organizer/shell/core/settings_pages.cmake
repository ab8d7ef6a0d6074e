# What the settings dialog edits, without windows: page keys, plug-in and tab records, the
# backup log.
target_sources(kestrum_shell_core PRIVATE
  backup_log.cpp backup_log.h
  settings_pages.cpp settings_pages.h)

kestrum_test(settings_pages_test
  SOURCES settings_pages_test.cpp
  LIBS kestrum_shell_core
  QT)
