# Firing a queue entry with its six actions, the alarm e-mail on a worker thread and the
# per-user SMTP password file.
target_sources(kestrum_area_alarms PRIVATE
  alarm_mail.cpp
  alarm_mail.h
  email_password.cpp
  email_password.h
  fire_alarm.cpp
  fire_alarm.h)

kestrum_test(alarm_firing_test
  SOURCES fire_alarm_test.cpp alarm_mail_test.cpp
  LIBS kestrum_area_alarms
  QT)
