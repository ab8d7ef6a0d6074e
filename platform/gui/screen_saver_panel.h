// TScreenSaverPanel: the panel that runs a screen saver inside a window while the organizer is
// locked. FileName names the screen saver; while Active the panel animates: a slowly drifting
// clock on black, so nothing of the desktop's content shows through.
#pragma once

#include <QTimer>
#include <QWidget>

#include <string>

class TScreenSaverPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TScreenSaverPanel(QWidget* Parent = nullptr);

  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& FileName) { fileName_ = FileName; }
  bool Active() const { return timer_.isActive(); }
  // Starts or stops the animation.
  void SetActive(bool Active);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  std::string fileName_;  // the screen saver chosen by the user
  QTimer timer_;          // animation steps
  int step_ = 0;
};
