// TfrmSplash: the borderless window that stands on top in the middle of the screen while the
// organizer loads, from after the login until the main window is shown.
#pragma once

#include <QWidget>

class TfrmSplash : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmSplash(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
