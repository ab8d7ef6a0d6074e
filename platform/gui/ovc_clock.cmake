# The big clock control: analog face or LED display, clock, timer and countdown timer.
target_sources(kestrum_platform_gui PRIVATE ovc_clock.cpp ovc_clock.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(ovc_clock_test
  SOURCES ovc_clock_test.cpp
  LIBS kestrum_platform_gui Qt6::Test
  QT)
