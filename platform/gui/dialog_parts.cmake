# The masking character of password edits and the button rows of dialogs.
target_sources(kestrum_platform_gui PRIVATE button_row.cpp password_char.cpp password_char.h)

kestrum_test(password_char_test
  SOURCES password_char_test.cpp
  LIBS kestrum_platform_gui
  QT)
