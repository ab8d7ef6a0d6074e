# What the shell's windows and the areas reach of each other through core: the area links the
# main window calls and the alarm queue its timer fires.
target_sources(kestrum_shell_core PRIVATE
  area_links.cpp
  alarm_queue.cpp)

kestrum_test(shell_core_window_links_test
  SOURCES alarm_queue_test.cpp
  LIBS kestrum_shell_core
  QT)
