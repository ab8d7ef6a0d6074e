# The organizer's list controls: the drop-down check list with its arrow button, and the list
# box edited in place.
target_sources(kestrum_platform_gui PRIVATE
  check_list_edit.cpp check_list_edit.h
  drop_down_button.cpp drop_down_button.h
  edit_list_box.cpp edit_list_box.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(platform_gui_list_controls_test
  SOURCES check_list_edit_test.cpp edit_list_box_test.cpp
  LIBS kestrum_platform_gui Qt6::Test
  QT)
