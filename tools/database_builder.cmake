# The database builder: kestrum_builder creates the organizer's data folder and administers
# its users; the build runs it once to make a ready data folder in the build tree.
kestrum_library(kestrum_database_builder)
target_sources(kestrum_database_builder PRIVATE database_builder.cpp)
target_link_libraries(kestrum_database_builder PUBLIC kestrum_shell_core)
# The report templates a new data folder gets, one plain list per area, packed into the builder.
set(templates ${PROJECT_SOURCE_DIR}/organizer/reports/templates)
qt_add_resources(kestrum_database_builder report_templates
  PREFIX /report_templates
  BASE ${templates}
  FILES
    "${templates}/Calendar/Appointment list.rtf"
    "${templates}/Tasks/Task list.rtf"
    "${templates}/Contacts/Contact list.rtf"
    "${templates}/Planner/Planner list.rtf"
    "${templates}/Anniversary/Anniversary list.rtf"
    "${templates}/Expenses/Expense list.rtf")

add_executable(kestrum_builder kestrum_builder.cpp)
kestrum_warnings(kestrum_builder)
target_link_libraries(kestrum_builder PRIVATE kestrum_database_builder)

# The ready data folder (database and report folders, default account settings). An existing
# database is kept, so data entered while trying the program survives a rebuild.
set(KESTRUM_DATA_DIR ${CMAKE_BINARY_DIR}/Data CACHE INTERNAL "The build's ready data folder")
add_custom_target(kestrum_data ALL
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kestrum_builder> --settings ${CMAKE_BINARY_DIR}/Settings.ini
          --data ${KESTRUM_DATA_DIR} create --keep-existing
  COMMENT "Ready data folder ${KESTRUM_DATA_DIR}"
  VERBATIM)
add_dependencies(kestrum_data kestrum_builder)

kestrum_test(database_builder_test
  SOURCES database_builder_test.cpp
  LIBS kestrum_database_builder kestrum_reporting
  QT)
if(TARGET database_builder_test)
  target_compile_definitions(database_builder_test PRIVATE
    KESTRUM_BUILDER="$<TARGET_FILE:kestrum_builder>"
    KESTRUM_DATA_DIR="${KESTRUM_DATA_DIR}")
  add_dependencies(database_builder_test kestrum_data)
endif()
