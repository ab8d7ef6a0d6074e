# Page and block caches, the page file with page encryption and its rollback journal, the
# file writer, the lock managers and the user monitor of the lock file.
target_sources(solvane_storage PRIVATE
  cache_mgr.cpp
  file_writer.cpp
  lock_manager.cpp
  page_buffer_pool.cpp
  qvo_file.cpp
  rollback_journal.cpp
  user_monitor.cpp)

kestrum_test(solvane_pagefile_test FILE_BY_FILE
  SOURCES
    cache_mgr_test.cpp
    file_writer_test.cpp
    lock_manager_test.cpp
    page_buffer_pool_test.cpp
    qvo_file_test.cpp
    rollback_journal_test.cpp
    user_monitor_test.cpp
  LIBS solvane_storage)
