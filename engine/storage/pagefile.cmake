# Page and block caches, the page file with page encryption, the lock managers and the user
# monitor of the lock file.
target_sources(solvane_storage PRIVATE
  cache_mgr.cpp
  lock_manager.cpp
  user_monitor.cpp)

kestrum_test(solvane_pagefile_test
  SOURCES
    cache_mgr_test.cpp
    lock_manager_test.cpp
    user_monitor_test.cpp
  LIBS solvane_storage)
