# Task rows, the task filter and the contents of the task lists.
target_sources(kestrum_area_tasks PRIVATE
  task_lists.cpp task_lists.h
  task_records.cpp task_records.h)

kestrum_test(tasks_records_test
  SOURCES task_lists_test.cpp task_records_test.cpp
  LIBS kestrum_area_tasks
  QT)
