# The tasks area on the real main and command windows: tasks made, edited, completed, filtered
# and deleted through the command window's actions and the lists' keys, down to their rows and
# the lines of the tasks page.
find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(tasks_road_test
  SOURCES tasks_road_test.cpp
  LIBS kestrum_shell_windows kestrum_area_tasks Qt6::Test
  QT)
