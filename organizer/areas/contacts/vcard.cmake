# The vCard reader and writer of the contact edit dialog.
target_sources(kestrum_area_contacts PRIVATE vcard.cpp vcard.h vcard_parts.cpp vcard_parts.h)

kestrum_test(contacts_vcard_test
  SOURCES vcard_test.cpp
  LIBS kestrum_area_contacts)
