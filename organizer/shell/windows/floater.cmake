# The command window: its actions, menus and toolbars, the time picker, the edit popup, the
# clocks, the hot key and the mail components.
target_sources(kestrum_shell_windows PRIVATE
  floater.cpp floater.h
  floater_actions.cpp floater_actions.h
  floater_edit_access.h
  floater_handlers.cpp
  floater_host.cpp floater_host.h
  floater_rules.cpp floater_rules.h)
target_link_libraries(kestrum_shell_windows PUBLIC kestrum_platform_mail kestrum_area_contacts)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(floater_test
  SOURCES floater_test.cpp floater_rules_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)

kestrum_test(floater_host_test
  SOURCES floater_host_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
if(TARGET floater_host_test)
  target_link_libraries(floater_host_test PRIVATE solvane_storage)
endif()
