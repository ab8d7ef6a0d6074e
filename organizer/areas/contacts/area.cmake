# The contacts area itself: the display rules, the contacts page and the commands, the
# contact rows and pictures, the search, and the filter, picture, all-contacts, edit and
# search windows.
target_sources(kestrum_area_contacts PRIVATE
  contact.cpp contact.h
  contact_display.cpp contact_display.h
  contact_filter.cpp contact_filter.h
  contact_find.cpp contact_find.h
  contact_image.cpp contact_image.h
  contact_images.cpp contact_images.h
  contact_record.cpp contact_record.h
  contact_vcard.cpp contact_vcard.h
  contact_search.cpp contact_search.h
  contacts_edit.cpp contacts_edit.h
  contacts_show_all.cpp contacts_show_all.h
  window_place.cpp window_place.h)
target_link_libraries(kestrum_area_contacts PUBLIC kestrum_controls kestrum_shell_core)

kestrum_test(contacts_rules_test
  SOURCES contact_display_test.cpp contact_record_test.cpp contact_vcard_test.cpp
  LIBS kestrum_area_contacts
  QT)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(contacts_area_test
  SOURCES contact_test.cpp contact_windows_test.cpp
  LIBS kestrum_area_contacts solvane_storage Qt6::Test
  QT)
