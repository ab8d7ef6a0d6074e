# Calendar views: the appointment list and the day, work-week, week and month views over it.
target_sources(kestrum_platform_gui PRIVATE
  appointment_list.cpp appointment_list.h
  calendar_view.cpp calendar_view.h
  day_view.cpp day_view.h
  week_view.cpp week_view.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(calendar_views_test
  SOURCES calendar_views_test.cpp
  LIBS kestrum_platform_gui Qt6::Test
  QT)
