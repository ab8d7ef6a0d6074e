# The rule value with its stored codes, and the occurrence dates a rule yields.
target_sources(kestrum_area_recurrence PRIVATE
  occurrence_dates.cpp
  occurrence_dates.h
  recurrence_rule.cpp
  recurrence_rule.h)

kestrum_test(recurrence_rule_test
  SOURCES occurrence_dates_test.cpp recurrence_rule_test.cpp
  LIBS kestrum_area_recurrence)
