# Page and block caches, the page file with page encryption, the lock managers and the user
# monitor of the lock file.
target_sources(solvane_storage PRIVATE
  cache_mgr.cpp
  lock_manager.cpp
  qvo_file.cpp
  user_monitor.cpp)

kestrum_test(solvane_pagefile_test
  SOURCES
    cache_mgr_test.cpp
    lock_manager_test.cpp
    qvo_file_test.cpp
    user_monitor_test.cpp
  LIBS solvane_storage)
