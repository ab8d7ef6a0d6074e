# Disk manager with the global header and the allocation map, the block interfaces, table
# headers and table-id maps, staged blobs and the read-ahead buffer.
target_sources(solvane_storage PRIVATE
  blob_mgr.cpp
  block_io.cpp
  disk_mgr.cpp
  global_header.cpp
  map_page_mgr.cpp
  read_ahead_buffer.cpp
  table_header.cpp)

kestrum_test(solvane_disk_test FILE_BY_FILE
  SOURCES
    blob_mgr_test.cpp
    block_io_test.cpp
    disk_mgr_test.cpp
    read_ahead_buffer_test.cpp
    table_header_test.cpp
  LIBS solvane_storage)
