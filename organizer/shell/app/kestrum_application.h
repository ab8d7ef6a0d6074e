// TKestrumApplication: the organizer's application object. An error that reaches the
// message loop from an event handler is shown in an error box and the program goes on, the
// way the class library's default error report does.
#pragma once

#include <QApplication>

class TKestrumApplication : public QApplication {
 public:
  // Titles the application "Kestrum".
  TKestrumApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// A display the windows can open on: an X11 or Wayland display, or a Qt platform chosen
// explicitly (QT_QPA_PLATFORM, such as "offscreen").
bool DisplayAvailable();
