// Screenshots in widget tests: where the pictures go, and what a test reads from them.
// A test saves its pictures into a temporary folder of its own, removed when the test ends,
// or into the folder named by the environment variable KESTRUM_SHOTS, for a person who wants
// to look at them. Parallel runs never share a file.
#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

class TShotFolder {
 public:
  TShotFolder() {
    const char* wanted = std::getenv("KESTRUM_SHOTS");
    if (wanted != nullptr && *wanted != '\0') {
      folder_ = QString::fromLocal8Bit(wanted);
      QDir().mkpath(folder_);
    } else {
      folder_ = temp_.path();
    }
  }

  // The file of picture name: the folder joined with name and ".png".
  QString Path(const std::string& name) const {
    return QDir(folder_).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
  }
  // Writes image as picture name; fails the test when it cannot be written.
  void Save(const QImage& image, const std::string& name) const {
    EXPECT_TRUE(image.save(Path(name))) << Path(name).toStdString();
  }
  // Grabs widget (as it would be shown), writes it as picture name and returns the picture.
  QImage Shoot(QWidget& widget, const std::string& name) const {
    const QImage image = widget.grab().toImage();
    Save(image, name);
    return image;
  }

 private:
  QTemporaryDir temp_;  // removed with the folder object
  QString folder_;
};

// The smallest rectangle within area that holds every pixel of image differing from
// background; an empty rectangle when there is none.
inline QRect InkBounds(const QImage& image, const QRect& area, const QColor& background) {
  QRect ink;
  const QRect inside = area & image.rect();
  const QRgb paper = background.rgb();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if ((image.pixel(x, y) & 0xffffff) != (paper & 0xffffff)) ink |= QRect(x, y, 1, 1);
  return ink;
}

// Where child stands in a picture of top taken with grab() or TShotFolder::Shoot().
inline QRect AreaOf(const QWidget& top, const QWidget& child) {
  return QRect(child.mapTo(&top, QPoint(0, 0)), child.size());
}

// Whether area of image shows anything but the colour of its top left pixel: a control that
// painted its contents there, not an empty patch.
inline bool DrawnIn(const QImage& image, const QRect& area) {
  const QRect inside = area & image.rect();
  if (inside.isEmpty()) return false;
  return !InkBounds(image, inside, QColor(image.pixel(inside.topLeft()))).isEmpty();
}

// The top-level windows (and open menus) where they stand, painted on one canvas with a
// margin of 8 pixels: what the screen would show.
inline QImage ComposeWindows(std::initializer_list<QWidget*> windows) {
  QRect all;
  for (QWidget* w : windows) all |= w->geometry();
  QImage canvas(all.size() + QSize(16, 16), QImage::Format_RGB32);
  canvas.fill(QColor(58, 110, 165));
  QPainter p(&canvas);
  for (QWidget* w : windows)
    p.drawPixmap(w->geometry().topLeft() - all.topLeft() + QPoint(8, 8), w->grab());
  return canvas;
}
