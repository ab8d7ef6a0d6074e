# Copying files from web addresses into local folders, with a progress box.
find_package(Qt6 REQUIRED COMPONENTS Network Test)
target_sources(kestrum_platform_gui PRIVATE web_copy.cpp web_copy.h)
target_link_libraries(kestrum_platform_gui PUBLIC Qt6::Network)

kestrum_test(web_copy_test
  SOURCES web_copy_test.cpp http_test_server.h
  LIBS kestrum_platform_gui Qt6::Test
  QT)
