// Framed pictures: the texture brushed over the inside of a named bitmap.
#include "organizer/shell/windows/framed_picture.h"

#include <QPainter>
#include <QPixmap>

#include "organizer/shell/windows/window_frame.h"

// Lays the texture over a 32-bit copy of the bitmap, so the caller's image stays unchanged, and
// feeds it from the named resource.
QImage FramedPicture(const QImage& Bitmap, const QImage& Texture) {
  QImage picture = Bitmap.convertToFormat(QImage::Format_RGB32);
  const QRect inside(kPictureFrame, kPictureFrame, picture.width() - 2 * kPictureFrame,
                     picture.height() - 2 * kPictureFrame);
  // A 24-pixel-wide bitmap leaves 24 - 2 * 12 = 0 inside; a null one also stops here, before a
  // painter opens.
  if (inside.isEmpty() || Texture.isNull()) return picture;
  QPainter p(&picture);
  p.fillRect(inside, QBrush(QPixmap::fromImage(Texture)));
  return picture;
}

QImage LoadFramedPicture(const std::string& Name) {
  QImage bitmap;
  if (!LoadResourceBitmap(Name, bitmap)) return QImage();
  return FramedPicture(bitmap, LoadTextureBitmap());
}
