// kestrum: the organizer program. It takes no arguments. Only one copy runs per user session:
// a second start ends at once, without a window or a message.
#include <QCoreApplication>

#include <cstdio>
#include <exception>

#include "organizer/shell/app/entry_sequence.h"
#include "organizer/shell/app/kestrum_application.h"
#include "platform/core/heap_policy.h"
#include "platform/core/instance_lock.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/locale_forms.h"
#include "platform/gui/platform_fonts.h"

int main(int argc, char** argv) {
  KeepFreedHeapForReuse();
  if (!DisplayAvailable()) {
    std::fprintf(stderr,
                 "Kestrum needs a graphical display, and none is set (neither DISPLAY nor "
                 "WAYLAND_DISPLAY). Start it from a desktop session.\n");
    return 1;
  }
  TKestrumApplication application(argc, argv);
  InstallPlatformFonts();
  InstallUserLocaleForms();
  // The lock stays held, by its open descriptor, until the process ends.
  if (AcquireInstanceLock(InstanceLockFile("KestrumMutex")) < 0) return 0;
  try {
    return RunKestrum(QCoreApplication::applicationDirPath().toStdString());
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    return 1;
  }
}
