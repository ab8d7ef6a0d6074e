# Fire times, the alarm queries, reading alarms and reminders, the queue's rebuild.
target_sources(kestrum_area_alarms PRIVATE
  alarm_queue_reload.cpp
  alarm_queue_reload.h
  alarm_rows.cpp
  alarm_rows.h
  alarm_sql.cpp
  alarm_sql.h
  alarm_time.cpp
  alarm_time.h)

kestrum_test(alarm_queue_test
  SOURCES alarm_time_test.cpp alarm_queue_reload_test.cpp
  LIBS kestrum_area_alarms
  QT)
