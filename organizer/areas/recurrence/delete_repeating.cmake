# Deleting chosen occurrences of a repeating appointment, expense or planner event.
target_sources(kestrum_area_recurrence PRIVATE delete_repeating.cpp delete_repeating.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(delete_repeating_test
  SOURCES delete_repeating_test.cpp
  LIBS kestrum_area_recurrence Qt6::Test
  QT)
