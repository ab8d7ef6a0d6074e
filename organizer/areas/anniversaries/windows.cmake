# The area's procedures and its dialogs: anniversary and anniversary filter.
target_sources(kestrum_area_anniversaries PRIVATE
  anniversary.cpp anniversary.h
  anniversary_filter.cpp anniversary_filter.h
  anniversary_form.cpp anniversary_form.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(anniversary_windows_test
  SOURCES anniversary_windows_test.cpp
  LIBS kestrum_area_anniversaries Qt6::Test
  QT)
