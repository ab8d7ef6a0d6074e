# Several programs sharing one database file: writers and readers in separate processes.
kestrum_test(solvane_sharing_test
  SOURCES
    shared_writers_test.cpp
  LIBS solvane_storage)
