# Crash safety of database files: changes stopped or failed at every write of their commit,
# programs killed at random moments, a second program taking over after a killed writer, and
# damaged journals.
kestrum_test(solvane_crash_test
  SOURCES
    crash_safety_test.cpp
  LIBS solvane_storage)

# Power failures replayed from the recorded writes, cuts and flushes of runs of commits.
kestrum_test(solvane_power_cut_test
  SOURCES
    power_cut_test.cpp
  LIBS solvane_storage)
