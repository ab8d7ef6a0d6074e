# The windows: the alarm editor and the item dialogs' Alarm button, the e-mail settings, the
# alarm message window, the list of alarms, the quick reminder; and the area's installation.
target_sources(kestrum_area_alarms PRIVATE
  alarm_editor.cpp
  alarm_editor.h
  alarm_list.cpp
  alarm_list.h
  alarm_message.cpp
  alarm_message.h
  alarms_area.cpp
  alarms_area.h
  email_config.cpp
  email_config.h
  item_alarm.cpp
  item_alarm.h
  item_alarm_records.cpp
  item_alarm_records.h
  quick_reminder.cpp
  quick_reminder.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(alarm_windows_test
  SOURCES alarm_editor_test.cpp alarm_message_test.cpp alarm_list_test.cpp
  LIBS kestrum_area_alarms Qt6::Test
  QT)
