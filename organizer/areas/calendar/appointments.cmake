# Appointments, their occurrences and the calendar list's entries; new, edit, delete and break
# of a series.
target_sources(kestrum_area_calendar PRIVATE
  appointment_records.cpp appointment_records.h
  item_rows.cpp item_rows.h
  item_edit.cpp item_edit.h
  calendar_entries.cpp calendar_entries.h
  event_break.cpp event_break.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(calendar_records_test
  SOURCES appointment_records_test.cpp calendar_entries_test.cpp event_break_test.cpp
  LIBS kestrum_area_calendar Qt6::Test
  QT)
