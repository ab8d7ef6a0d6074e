# Component text: the text form of objects with published properties.
target_sources(kestrum_platform_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/component_text.cpp)

kestrum_test(platform_core_component_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/component_text_test.cpp
  LIBS kestrum_platform_core)
