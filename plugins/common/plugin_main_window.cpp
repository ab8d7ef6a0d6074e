// The plug-in main window's frame.
#include "plugins/common/plugin_main_window.h"

#include <QCloseEvent>

void TPluginMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  // Set before FormShow runs, so a show event raised from inside it, or one after it threw, does
  // not run it again.
  shown_ = true;
  FormShow();
}

void TPluginMainWindow::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();
}

void TPluginMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}
