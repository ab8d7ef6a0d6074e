# Disk manager with the global header and the allocation map, the block interfaces, table
# headers and table-id maps, staged blobs and the read-ahead buffer.
target_sources(solvane_storage PRIVATE
  disk_mgr.cpp
  global_header.cpp
  map_page_mgr.cpp)

kestrum_test(solvane_disk_test
  SOURCES
    disk_mgr_test.cpp
  LIBS solvane_storage)
