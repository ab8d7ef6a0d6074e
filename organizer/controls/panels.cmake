# Form magnet, time panel and side tab strip of organizer/controls.
target_sources(kestrum_controls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/magnet_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_magnet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_panel_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tabs_design.cpp)

kestrum_test(controls_panels_rules_test FILE_BY_FILE
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/magnet_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/time_panel_rules_test.cpp
  LIBS kestrum_controls)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(controls_panels_widgets_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/form_magnet_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/time_panel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tabs_design_test.cpp
  LIBS kestrum_controls Qt6::Test
  QT)
