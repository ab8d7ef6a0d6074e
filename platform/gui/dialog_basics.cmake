# Message boxes of the four kinds and the placing of dialogs over their owners.
target_sources(kestrum_platform_gui PRIVATE dialog_basics.cpp dialog_basics.h)

kestrum_test(dialog_basics_test
  SOURCES dialog_basics_test.cpp
  LIBS kestrum_platform_gui
  QT)
