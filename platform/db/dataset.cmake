# The dataset interface: variants, fields, definitions, datasets, data sources, connections.
target_sources(kestrum_platform_db PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/custom_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dataset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_defs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_defs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_stamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/variant.cpp)

kestrum_test(platform_db_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dataset_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/field_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_test.cpp
  LIBS kestrum_platform_db)
