# The pattern matcher used by the contact search.
target_sources(kestrum_area_contacts PRIVATE sgrep.cpp sgrep.h)

kestrum_test(contacts_sgrep_test
  SOURCES sgrep_test.cpp
  LIBS kestrum_area_contacts)
