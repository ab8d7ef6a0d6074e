# The statement parsers of the SQL road: schema statements, FROM and SELECT lists with the
# select analyser, INSERT / UPDATE / DELETE with their row constructors, and the parser engine
# that runs them clause by clause.
target_sources(solvane_sql PRIVATE
  schema_parser.cpp)

kestrum_test(solvane_sql_statements_test
  SOURCES schema_parser_test.cpp
  LIBS solvane_sql)
