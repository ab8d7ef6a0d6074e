// The frame of a plug-in's main window: the host shows, sizes and closes it, and the window
// answers with its handlers. FormShow runs at the first show only (later show events just
// bring the host's page back into view), so the settings it reads are read once;
// FormCloseQuery runs when the host closes the window, which always goes ahead; FormResize
// after every change of size.
#pragma once

#include <QMainWindow>

#include "platform/core/exception.h"
#include "platform/gui/dialog_basics.h"

class TPluginMainWindow : public QMainWindow {
 public:
  using QMainWindow::QMainWindow;

  virtual void FormShow() = 0;
  virtual void FormCloseQuery() = 0;
  virtual void FormResize() = 0;

 protected:
  // Runs f; an error it raises is said in an error message over the window, which carries on.
  template <typename F>
  void ShowingErrors(F&& f) {
    try {
      f();
    } catch (const Exception& e) {
      MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK, this);
    }
  }

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool shown_ = false;  // FormShow has run
};
