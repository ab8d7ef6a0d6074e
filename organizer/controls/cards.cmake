# Contacts card table, its alphabet button bar and the small control variants.
target_sources(kestrum_controls PRIVATE
  contacts_table.cpp
  contacts_table.h
  contacts_table_items.cpp
  contacts_table_items.h
  contacts_table_layout.cpp
  contacts_table_layout.h
  ct_buttons_bar.cpp
  ct_buttons_bar.h
  edit_align.cpp
  edit_align.h
  scrollbar_list_view.cpp
  scrollbar_list_view.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(controls_cards_test FILE_BY_FILE
  SOURCES contacts_table_items_test.cpp contacts_table_test.cpp ct_buttons_bar_test.cpp
    small_controls_test.cpp
  LIBS kestrum_controls Qt6::Test
  QT)
