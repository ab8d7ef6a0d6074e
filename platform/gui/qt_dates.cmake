# Day numbers and the QDate of date widgets.
target_sources(kestrum_platform_gui PRIVATE qt_dates.cpp qt_dates.h)

kestrum_test(platform_gui_qt_dates_test
  SOURCES qt_dates_test.cpp
  LIBS kestrum_platform_gui
  QT)
