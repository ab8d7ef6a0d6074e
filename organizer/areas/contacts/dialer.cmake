# Phone dialing: the modem dialer on a serial port.
target_sources(kestrum_area_contacts PRIVATE dialer.cpp dialer.h)
target_link_libraries(kestrum_area_contacts PUBLIC Qt6::SerialPort)

kestrum_test(contacts_dialer_test
  SOURCES dialer_test.cpp
  LIBS kestrum_area_contacts
  QT)

# The phone dialer and connection settings dialogs.
target_sources(kestrum_area_contacts PRIVATE
  contact_dial.cpp
  contact_dial.h
  contact_dial_settings.cpp
  contact_dial_settings.h)
target_link_libraries(kestrum_area_contacts PUBLIC kestrum_shell_core)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(contacts_dial_windows_test
  SOURCES contact_dial_test.cpp
  LIBS kestrum_area_contacts Qt6::Test
  QT)
