# Damaged and tampered database files: a bounded set of damaged variants of a small secured
# database, each opened and walked in a child process under an alarm, and the fixtures of
# the causes found that way.
kestrum_test(solvane_damage_test
  SOURCES
    damage_test.cpp
  LIBS solvane_storage)
