# The report engine's foundations: the report base with variables, functions and work streams,
# the pass-1 record stream, the template scanner and the document tables.
target_sources(kestrum_reports PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/base_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base_report_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base_rtf_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/function_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_variable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtf_syntax.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtf_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_file_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/template_scanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udf.cpp)

kestrum_test(reports_base_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/base_report_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/document_tables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_functions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/template_scanner_test.cpp
  LIBS kestrum_reports)
