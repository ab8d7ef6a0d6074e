# The report component TVqRTF: the template language and pass 1, the RTF fragment converter,
# value output and pictures (decoded by QtGui's image readers, written as metafiles).
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(kestrum_reports PUBLIC Qt6::Gui)
target_sources(kestrum_reports PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/image_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metafile_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtf_fragment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtf_keywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/template_compiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/template_language.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_output.cpp)

kestrum_test(reports_language_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rtf_fragment_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/template_compiler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/template_language_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/value_output_test.cpp
  LIBS kestrum_reports)
