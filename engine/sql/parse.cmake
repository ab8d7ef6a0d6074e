# The front of the SQL road: tokenizer and keyword table, token stream and pre-parser, parser
# base, expression tree and table list, and the ORDER BY / GROUP BY / data type parsers.
target_sources(solvane_sql PRIVATE
  sql_token.cpp
  tokenizer.cpp
  name_mappers.cpp
  parser_token.cpp
  pre_parser.cpp
  base_parser.cpp
  order_by_parser.cpp
  group_by_parser.cpp
  data_type_parser.cpp
  table_list.cpp
  expr_tree.cpp)

kestrum_test(solvane_sql_parse_test
  SOURCES tokenizer_test.cpp pre_parser_test.cpp clause_parsers_test.cpp
    expr_tree_test.cpp
  LIBS solvane_sql)
