# The "Repeat" dialog, its preview window and the item dialogs' side of it.
target_sources(kestrum_area_recurrence PRIVATE
  item_recurrence.cpp
  item_recurrence.h
  item_dialog_layout.h
  preview.cpp
  preview.h
  recur.cpp
  recur.h)
target_link_libraries(kestrum_area_recurrence PUBLIC kestrum_shell_core kestrum_platform_gui)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(recurrence_dialog_test
  SOURCES recur_test.cpp item_recurrence_test.cpp
  LIBS kestrum_area_recurrence Qt6::Test
  QT)
