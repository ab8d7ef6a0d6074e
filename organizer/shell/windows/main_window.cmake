# The main window, the date picker and the splash window.
target_sources(kestrum_shell_windows PRIVATE
  main_window.cpp main_window.h
  splash_window.cpp splash_window.h)

kestrum_test(main_window_test
  SOURCES main_window_test.cpp
  LIBS kestrum_shell_windows
  QT)
