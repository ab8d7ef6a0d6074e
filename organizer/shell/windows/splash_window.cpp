// The splash window: a framed card with the program's name and what it is doing.
#include "organizer/shell/windows/splash_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmSplash");
  resize(400, 220);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x40, 0x80, 0x00));
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, "Kestrum");
}
