# The area's procedures and its dialogs: appointment, time panel and event filter.
target_sources(kestrum_area_calendar PRIVATE
  appointment.cpp appointment.h
  appointment_form.cpp appointment_form.h
  event_filter.cpp event_filter.h
  time_panel_form.cpp time_panel_form.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(calendar_windows_test
  SOURCES appointment_test.cpp event_filter_test.cpp
  LIBS kestrum_area_calendar Qt6::Test
  QT)
