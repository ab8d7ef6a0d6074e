# ORDER BY results compared with SQLite's; SQLite is linked into this test only.
find_package(SQLite3 REQUIRED)
kestrum_test(solvane_sql_order_by_test
  SOURCES order_by_sqlite_test.cpp
  LIBS solvane_sql SQLite::SQLite3)
