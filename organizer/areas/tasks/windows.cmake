# The area's procedures and its dialogs: task and task filter.
target_sources(kestrum_area_tasks PRIVATE
  task.cpp task.h
  task_filter.cpp task_filter.h
  task_form.cpp task_form.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(tasks_windows_test
  SOURCES task_test.cpp task_filter_test.cpp
  LIBS kestrum_area_tasks Qt6::Test
  QT)
