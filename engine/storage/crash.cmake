# Crash safety of database files: changes stopped or failed at every write of their commit,
# programs killed at random moments, a second program taking over after a killed writer, and
# damaged journals.
kestrum_test(solvane_crash_test
  SOURCES
    crash_safety_test.cpp
  LIBS solvane_storage)
