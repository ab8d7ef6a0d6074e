# Records and their field layout, key fields and key entries, and the B-tree indexes with
# their counting and leaf walks.
target_sources(solvane_storage PRIVATE
  btree.cpp
  btree_walk.cpp
  key_entry.cpp
  key_fields.cpp
  record_layout.cpp
  record_mgr.cpp)

kestrum_test(solvane_btree_test
  SOURCES
    btree_test.cpp
    key_entry_test.cpp
    record_layout_test.cpp
    record_mgr_test.cpp
  LIBS solvane_storage)
