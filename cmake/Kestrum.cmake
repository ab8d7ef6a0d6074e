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
    set(kind qt)
  else()
    set(kind plain)
  endif()
  kestrum_library_pch_targets()
  target_precompile_headers(${name} REUSE_FROM kestrum_library_pch_${kind})
  # The library's files are compiled sixteen to a unit: most of a file's compile time went into
  # the headers it shares with its neighbours. A file's file-local names (anonymous namespace,
  # static) must therefore differ from those of every other file of its library.
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 16)
endfunction()

# The precompiled headers the libraries share, one set per kind (kestrum_library_pch_plain,
# kestrum_library_pch_qt): the standard library headers most units include and, for the qt
# kind, the Qt widgets, painting and event headers most of the window units include. Parsing
# them was over half of a window unit's compile time.
function(kestrum_library_pch_targets)
  if(TARGET kestrum_library_pch_plain)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/kestrum_library_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the libraries' precompiled headers.\n")
  set(std_headers <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
      <filesystem> <functional> <map> <memory> <optional> <set> <string> <string_view>
      <unordered_map> <utility> <vector>)
  set(qt_headers <QAction> <QApplication> <QCheckBox> <QColor> <QComboBox> <QDateEdit>
      <QDialog> <QFileInfo> <QFont> <QFormLayout> <QGridLayout> <QHBoxLayout> <QImage>
      <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPainterPath>
      <QPixmap> <QPlainTextEdit> <QPointer> <QPushButton> <QScreen> <QSpinBox>
      <QTextDocument> <QTimer> <QToolButton> <QUrl> <QVBoxLayout> <QWidget>)
  foreach(kind plain qt)
    set(target kestrum_library_pch_${kind})
    add_library(${target} OBJECT ${source})
    kestrum_warnings(${target})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    set(headers ${std_headers})
    if(kind STREQUAL "qt")
      target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
      list(APPEND headers ${qt_headers})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()

# What every test unit of a kind (plain, qt) is compiled with. Test code is compiled without
# optimisation (the libraries under test keep theirs): most of a test unit's compile time goes
# into optimising the expanded assertions, which run once.
#
# In a sanitized build the test units leave out the undefined-behaviour checks made at every
# pointer use (null, alignment, dynamic type, object size, pointer overflow, non-null
# attributes): in test code, which is mostly assertions and calls, they were a third of a
# unit's compile time. The arithmetic, shift, bounds and conversion checks stay, the libraries
# under test keep every check, and the address sanitizer covers the test code whole (a null
# pointer used there still ends the test with its report). An inline function of a library
# header that a test calls too may come from the test's unit, with those checks left out.
function(kestrum_test_compile_setup target kind)
  kestrum_warnings(${target})
  target_compile_options(${target} PRIVATE -O0)
  if(KESTRUM_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr,null,alignment,object-size
      -fno-sanitize=pointer-overflow,nonnull-attribute,returns-nonnull-attribute)
  endif()
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
  if(kind STREQUAL "qt")
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  endif()
endfunction()

# The precompiled headers the test units share, one set per kind (kestrum_test_pch_plain,
# kestrum_test_pch_qt): GoogleTest, the standard library and, for the qt kind, Qt's core, gui
# and widgets headers. Qt's test library stays out: its headers depend on definitions that
# differ between folders.
function(kestrum_test_pch_targets)
  if(TARGET kestrum_test_pch_plain)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/kestrum_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the tests' precompiled headers.\n")
  set(std_headers <algorithm> <cstdint> <cstdlib> <cstring> <filesystem> <fstream> <functional>
      <map> <memory> <set> <string> <utility> <vector>)
  set(gtest_headers <gtest/gtest.h> <gmock/gmock.h>)
  set(qt_headers <QApplication> <QCheckBox> <QComboBox> <QCoreApplication> <QDateEdit> <QDir>
      <QImage> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPlainTextEdit> <QPushButton>
      <QSpinBox> <QTemporaryDir> <QTimer> <QToolButton> <QTreeWidget> <QWidget>)
  foreach(kind plain qt)
    set(target kestrum_test_pch_${kind})
    add_library(${target} OBJECT ${source})
    kestrum_test_compile_setup(${target} ${kind})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    set(headers ${std_headers} ${gtest_headers})
    if(kind STREQUAL "qt")
      list(APPEND headers ${qt_headers})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()

# kestrum_test(<name> [FILE_BY_FILE] SOURCES <files...> LIBS <targets...> [QT])
# The tests of one unit. They are compiled as one translation unit (FILE_BY_FILE: file by file,
# for units whose files declare file-local names of the same name) into the object library
# <name>, which the folder's fragments may give definitions, libraries and dependencies of its
# own (target_* calls on <name>), and linked with the folder's other tests into one GoogleTest program per folder:
# <folder>_tests, and <folder>_qt_tests for the QT ones, which run inside a QApplication on the
# offscreen platform. The programs are made once the folder's CMakeLists.txt is read (see
# kestrum_test_programs); ctest runs each suite as a test named <Suite>, a single test runs
# with the program's --gtest_filter.
function(kestrum_test name)
  if(NOT KESTRUM_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT;FILE_BY_FILE" "" "SOURCES;LIBS" ${ARGN})
  kestrum_test_pch_targets()
  if(ARG_QT)
    set(kind qt)
  else()
    set(kind plain)
  endif()
  add_library(${name} OBJECT ${ARG_SOURCES})
  kestrum_test_compile_setup(${name} ${kind})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM kestrum_test_pch_${kind})
  # The unit's test files are compiled as one: each file alone instantiated and compiled again
  # the same GoogleTest, Qt and library templates, two thirds of the unit's compile time.
  # The compiler takes the files as headers of the unit's one file then, and warns of every
  # fixture in an anonymous namespace that a test's class derives from.
  if(NOT ARG_FILE_BY_FILE)
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # The moc's file of a unit is empty but for units that declare Qt objects: it needs no
  # precompiled headers loaded.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  set_property(DIRECTORY APPEND PROPERTY KESTRUM_TEST_UNITS_${kind} ${name})
  get_property(deferred DIRECTORY PROPERTY KESTRUM_TEST_PROGRAMS_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY KESTRUM_TEST_PROGRAMS_DEFERRED ON)
    cmake_language(DEFER CALL kestrum_test_programs)
  endif()
endfunction()

# The folder's test programs, from the units its kestrum_test calls collected; called once at
# the end of the folder's CMakeLists.txt. The program's name is the folder's path with "_" for
# "/" (platform/core: platform_core_tests and platform_core_qt_tests), built in the folder's
# build folder; its tests run in the folder's source folder.
function(kestrum_test_programs)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" stem "${folder}")
  foreach(kind plain qt)
    get_property(units DIRECTORY PROPERTY KESTRUM_TEST_UNITS_${kind})
    if(NOT units)
      continue()
    endif()
    if(kind STREQUAL "qt")
      set(program ${stem}_qt_tests)
      set(main kestrum_qt_test_main Qt6::Widgets)
    else()
      set(program ${stem}_tests)
      set(main GTest::gtest_main)
    endif()
    # Object libraries a unit links (the plug-ins' common entry) bring their objects only
    # when the program itself links them.
    set(objects)
    foreach(unit IN LISTS units)
      get_target_property(libs ${unit} LINK_LIBRARIES)
      foreach(lib IN LISTS libs)
        if(TARGET ${lib} AND NOT lib IN_LIST units AND NOT lib IN_LIST objects)
          get_target_property(type ${lib} TYPE)
          if(type STREQUAL "OBJECT_LIBRARY")
            list(APPEND objects ${lib})
          endif()
        endif()
      endforeach()
    endforeach()
    add_executable(${program})
    set_target_properties(${program} PROPERTIES AUTOMOC OFF)
    # Linked at a fixed address: as position-independent programs the sanitized test programs
    # carried over two million relocations (the sanitizers' data of every check and global),
    # which the loader applied at each start, a third of a short test's time. Their code stays
    # position-independent (-fPIC), as Qt requires of the code that calls it.
    target_link_options(${program} PRIVATE -no-pie)
    target_link_libraries(${program} PRIVATE ${units} ${objects} ${main} GTest::gtest GTest::gmock)
    # One ctest test per GoogleTest suite, listed when ctest runs (see KestrumTestSuites.cmake):
    # each test as a process of its own spent more time starting the sanitized program (and,
    # for widget tests, Qt with its fonts) than most tests take.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${program}_suites_include.cmake)
    file(GENERATE OUTPUT ${script} CONTENT
"set(program [==[$<TARGET_FILE:${program}>]==])
set(folder [==[${CMAKE_CURRENT_SOURCE_DIR}]==])
set(list_file [==[${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake]==])
set(env [==[QT_QPA_PLATFORM=offscreen]==])
set(cmake [==[${CMAKE_COMMAND}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/KestrumTestSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endforeach()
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
