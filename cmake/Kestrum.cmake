# Helpers shared by every folder's CMakeLists.txt.

# Warnings for our own code; third-party headers come in as system includes.
function(kestrum_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# kestrum_library(<name> [QT]): a static library of one folder. Sources are added with
# target_sources, usually from the folder's fragment files (see kestrum_include_fragments).
function(kestrum_library name)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  add_library(${name} STATIC)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  kestrum_warnings(${name})
  if(ARG_QT)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
endfunction()

# kestrum_test(<name> SOURCES <files...> LIBS <targets...> [QT])
# One GoogleTest program. QT tests get a QApplication on the offscreen platform.
function(kestrum_test name)
  if(NOT KESTRUM_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kestrum_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  set(env "QT_QPA_PLATFORM=offscreen")
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE kestrum_qt_test_main Qt6::Widgets)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "${env}")
endfunction()

# A folder whose units are built by several groups keeps one fragment file per group
# (<group>.cmake) next to its CMakeLists.txt; each fragment adds its sources and tests.
macro(kestrum_include_fragments)
  file(GLOB _kestrum_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _kestrum_fragments)
  foreach(_fragment IN LISTS _kestrum_fragments)
    include(${_fragment})
  endforeach()
endmacro()
