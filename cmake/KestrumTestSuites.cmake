# Read by ctest with the test list of a folder (see kestrum_test_programs): makes one ctest test
# of each GoogleTest suite of a test program, running the suite's tests in one process.
#
# The caller sets:
#   program    the test program
#   folder     the folder its tests run in
#   list_file  where the suites' ctest commands are kept between runs
#   env        the environment of each test and of the listing (NAME=value, ";"-separated)
#   cmake      the cmake program, to run the listing under that environment
#
# The suites are listed with --gtest_list_tests when the program is newer than the kept list.
# A program that cannot list its tests becomes one failing test of its own name, so that the
# run reports it instead of leaving its tests out unseen, and is listed again at the next run.

# Appends to <commands> the ctest test <name> running the program with <argument>.
macro(kestrum_suite_test name argument)
  string(APPEND commands
    "add_test([==[${name}]==] [==[${program}]==] [==[${argument}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY"
    " [==[${folder}]==] ENVIRONMENT [==[${env}]==])\n")
endmacro()

if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}")
  execute_process(
    COMMAND "${cmake}" -E env ${env} "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${folder}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 120)
  set(commands "")
  if(NOT listing_result EQUAL 0)
    # Not kept: the next run lists the suites again.
    file(REMOVE "${list_file}")
    set(list_file "${list_file}.failed")
    get_filename_component(program_name "${program}" NAME)
    kestrum_suite_test("${program_name}" --gtest_list_tests)
  else()
    # A suite's line is its name and a dot, maybe followed by a comment (typed suites); its
    # tests' lines start with spaces. Other lines (what a main prints first) are neither.
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        kestrum_suite_test("${CMAKE_MATCH_1}" "--gtest_filter=${CMAKE_MATCH_1}.*")
      endif()
    endforeach()
  endif()
  file(WRITE "${list_file}" "${commands}")
endif()
include("${list_file}")
