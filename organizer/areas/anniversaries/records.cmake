# The rules of yearly dates, ages and signs, and the area's rows.
target_sources(kestrum_area_anniversaries PRIVATE
  anniversary_records.cpp anniversary_records.h
  anniversary_rules.cpp anniversary_rules.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(anniversary_records_test
  SOURCES anniversary_rules_test.cpp anniversary_records_test.cpp
  LIBS kestrum_area_anniversaries Qt6::Test
  QT)
