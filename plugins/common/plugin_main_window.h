// The frame of a plug-in's main window: the host shows, sizes and closes it, and the window
// answers with its handlers. FormShow runs at the first show only (later show events just
// bring the host's page back into view), so the settings it reads are read once;
// FormCloseQuery runs when the host closes the window, which always goes ahead; FormResize
// after every change of size.
#pragma once

#include <QMainWindow>

class TPluginMainWindow : public QMainWindow {
 public:
  using QMainWindow::QMainWindow;

  virtual void FormShow() = 0;
  virtual void FormCloseQuery() = 0;
  virtual void FormResize() = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool shown_ = false;  // FormShow has run
};
