# Phone dialing: the modem dialer on a serial port.
target_sources(kestrum_area_contacts PRIVATE dialer.cpp dialer.h)
target_link_libraries(kestrum_area_contacts PUBLIC Qt6::SerialPort)

kestrum_test(contacts_dialer_test
  SOURCES dialer_test.cpp
  LIBS kestrum_area_contacts
  QT)
