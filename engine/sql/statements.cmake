# The statement parsers of the SQL road: schema statements, FROM and SELECT lists with the
# select analyser, INSERT / UPDATE / DELETE with their row constructors, and the parser engine
# that runs them clause by clause.
target_sources(solvane_sql PRIVATE
  parser_handoff.cpp
  schema_parser.cpp
  from_parser.cpp
  select_parser.cpp
  select_analyser.cpp
  row_constructor.cpp
  data_change_parsers.cpp
  parser_engine.cpp)

kestrum_test(solvane_sql_statements_test FILE_BY_FILE
  SOURCES schema_parser_test.cpp parser_engine_test.cpp from_select_test.cpp
    data_change_parsers_test.cpp
  LIBS solvane_sql)
