// The application object and its error report.
#include "organizer/shell/app/kestrum_application.h"

#include <cstdlib>
#include <exception>

#include "platform/gui/dialog_basics.h"

// Names the Qt application, turns exceptions thrown while an event is delivered into an error box,
// and judges from environment variables whether a display is set.
TKestrumApplication::TKestrumApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Kestrum");
}

bool TKestrumApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
  }
  return false;
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as not set.
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}
