# E-mail: the message and its Internet form, and the SMTP client over libcurl. A library of
# its own, so that only the programs that send mail link libcurl.
find_package(CURL REQUIRED GLOBAL)
kestrum_library(kestrum_platform_mail)
target_sources(kestrum_platform_mail PRIVATE mail_message.cpp smtp_client.cpp)
target_link_libraries(kestrum_platform_mail PUBLIC kestrum_platform_core PRIVATE CURL::libcurl)

kestrum_test(platform_mail_test
  SOURCES mail_test.cpp
  LIBS kestrum_platform_mail)
