# Expressions: the expression parser, the evaluator with its operator semantics, the
# data-provider interface through which it reads records and sub-queries, and the result list
# generator.
target_sources(solvane_sql PRIVATE
  expr_parser.cpp
  expr_evaluator.cpp
  result_list_generator.cpp
  in_place_condition.cpp)

kestrum_test(solvane_sql_expr_test FILE_BY_FILE
  SOURCES expr_parser_test.cpp expr_evaluator_test.cpp
  LIBS solvane_sql)
