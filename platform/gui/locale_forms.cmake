# The user's locale forms of dates, numbers and money, read from Qt's locale data.
target_sources(kestrum_platform_gui PRIVATE locale_forms.cpp locale_forms.h)

kestrum_test(platform_gui_locale_forms_test
  SOURCES locale_forms_test.cpp
  LIBS kestrum_platform_gui
  QT)
