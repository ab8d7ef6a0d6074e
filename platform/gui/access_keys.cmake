# Access keys of menus and menu bars, chosen from the items' captions.
target_sources(kestrum_platform_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/access_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/access_keys.h)

kestrum_test(access_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/access_keys_test.cpp
  LIBS kestrum_platform_gui
  QT)
