// vellumor: the report template designer. An optional argument names a template to open.
#include <QApplication>
#include <QScreen>
#include <QStyle>

#include "designer/main_form.h"
#include "platform/core/heap_policy.h"
#include "platform/gui/platform_fonts.h"

// Starts the designer: the heap policy comes first, the fonts are installed before the window that
// lists fonts is built, and a template named as the first argument is loaded before the centred
// window is shown.
int main(int argc, char** argv) {
  KeepFreedHeapForReuse();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrum Report Designer"));
  InstallPlatformFonts();
  TfrmMain window;
  window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                         QApplication::primaryScreen()->availableGeometry()));
  if (argc > 1) window.OpenTemplate(QString::fromLocal8Bit(argv[1]));
  window.show();
  return QApplication::exec();
}
