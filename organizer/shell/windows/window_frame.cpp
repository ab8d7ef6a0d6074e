// The frame of the main window and the resource library.
#include "organizer/shell/windows/window_frame.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QResource>

#include <atomic>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/artwork.h"
#include "platform/core/ini_file.h"

namespace {

// Composes the picture of a window frame from small bitmaps and tells which part of the frame lies
// under a point. Build makes long strips with Repeat, and PaintFrame cuts them to the window's
// size, so no edge is ever stretched. Textures are read from a resource file that is mounted only
// for the load, with a drawn piece as the fallback. FrameHitTest uses no bitmaps and works from
// the numbers alone.
QImage Repeat(const QImage& piece, bool across) {
  QImage strip(across ? piece.width() * 100 : piece.width(), across ? piece.height() : piece.height() * 100,
               QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (int i = 0; i < 100; ++i)
    p.drawImage(across ? QPoint(i * piece.width(), 0) : QPoint(0, i * piece.height()), piece);
  return strip;
}

}  // namespace

TFrameBitmaps TFrameBitmaps::Build(const QImage& Texture) {
  TFrameBitmaps b;
  b.Texture = Texture.isNull() ? DrawFramePiece(11) : Texture;
  // Pieces 0 to 3 are the corners, in the order that PaintFrame expects in Corners.
  for (int i = 0; i < 4; ++i) b.Corners[i] = DrawFramePiece(i);
  b.Top = Repeat(DrawFramePiece(4), true);
  b.Left = Repeat(DrawFramePiece(5), false);
  b.Bottom = Repeat(DrawFramePiece(6), true);
  b.Right = Repeat(DrawFramePiece(7), false);
  b.TopOrnament = DrawFramePiece(8);
  b.BottomOrnament = DrawFramePiece(9);
  return b;
}

QImage PaintFrame(const TFrameBitmaps& b, QSize Size, int MainWidth) {
  // A QImage without width or height is null and cannot be painted on, so the size is at least 1 x
  // 1.
  const int w = std::max(1, Size.width()), h = std::max(1, Size.height());
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // The texture fills the window but for the rounded corners.
  QPainterPath body;
  body.addRoundedRect(QRectF(0, 0, w, h), 22, 22);
  p.setClipPath(body);
  if (!b.Texture.isNull()) p.drawTiledPixmap(QRect(0, 0, w, h), QPixmap::fromImage(b.Texture));
  // The clip ends here so that the corner bitmaps are drawn whole, including what lies outside the
  // rounded shape.
  p.setClipping(false);
  p.drawImage(QPoint(0, 0), b.Corners[0]);
  p.drawImage(QPoint(w - 22, 0), b.Corners[1]);
  p.drawImage(QPoint(0, h - 22), b.Corners[2]);
  p.drawImage(QPoint(w - 22, h - 22), b.Corners[3]);
  // 44 is two corners of 22 pixels: a window 300 wide gets 256 pixels of strip, from x = 22 up to
  // 278.
  const int across = std::max(0, w - 44), down = std::max(0, h - 44);
  p.drawImage(QPoint(22, 0), b.Top, QRect(0, 0, across, b.Top.height()));
  p.drawImage(QPoint(22, h - b.Bottom.height()), b.Bottom, QRect(0, 0, across, b.Bottom.height()));
  p.drawImage(QPoint(0, 22), b.Left, QRect(0, 0, b.Left.width(), down));
  p.drawImage(QPoint(w - b.Right.width(), 22), b.Right, QRect(0, 0, b.Right.width(), down));
  // With a width of 600 and a MainWidth of 400, x is 600 - 200 - 2 = 398. Each ornament is drawn
  // in two parts, from x - 39 and from x, which meet without a gap when half is 39.
  const int x = w - MainWidth / 2 - 2;
  const int half = b.TopOrnament.width() / 2;
  p.drawImage(QPoint(x - 39, 0), b.TopOrnament, QRect(0, 0, half, b.TopOrnament.height()));
  p.drawImage(QPoint(x, 0), b.TopOrnament, QRect(half, 0, b.TopOrnament.width() - half, b.TopOrnament.height()));
  const int bottom = h - b.BottomOrnament.height();
  p.drawImage(QPoint(x - 39, bottom), b.BottomOrnament, QRect(0, 0, half, b.BottomOrnament.height()));
  p.drawImage(QPoint(x, bottom), b.BottomOrnament,
              QRect(half, 0, b.BottomOrnament.width() - half, b.BottomOrnament.height()));
  return image;
}

// The comparisons are all strict. With W = 100, H = 80 and B = 12, the point (95, 40) is Right and
// (95, 5) is TopRight, but (88, 40) matches no test and falls through to Caption.
TFrameHit FrameHitTest(int x, int y, int W, int H, int B) {
  if (x > W - B && B < y && y < H - B) return TFrameHit::Right;
  if (x > W - B && y < B) return TFrameHit::TopRight;
  if (x > W - B && y > H - B) return TFrameHit::BottomRight;
  if (B < x && x < W - B && y > H - B) return TFrameHit::Bottom;
  if (x < B && y > H - B) return TFrameHit::BottomLeft;
  if (x < B && B < y && y < H - B) return TFrameHit::Left;
  if (x < B && y < B) return TFrameHit::TopLeft;
  if (B < x && x < W - B && y < B) return TFrameHit::Top;
  return TFrameHit::Caption;
}

int TextureResourceIndex() {
  TIniFile ini(Globals.SettingsFile);
  return ini.ReadInteger(UserSectionName("Settings"), "TextureIndex", 10) + 1;
}

bool LoadResourceBitmap(const std::string& Library, const std::string& Name, QImage& Bitmap) {
  const QString file = QString::fromStdString(Library);
  if (Library.empty() || !QFileInfo(file).isFile()) return false;
  // Each load mounts the library under a root of its own, so that loads never see each other.
  static std::atomic<int> mounts{0};
  // The atomic increment gives 1, 2 and so on, so loads in different threads also get different
  // roots.
  const QString root = QString("/kestrum-library-%1").arg(++mounts);
  if (!QResource::registerResource(file, root)) return false;
  QImage image(QString(":%1/%2.png").arg(root, QString::fromStdString(Name)));
  // The image has been decoded into memory by now, so the library can be released. This comes
  // before the null check so that a missing bitmap leaves nothing mounted, and it must name the
  // same file and root as the registration.
  QResource::unregisterResource(file, root);
  if (image.isNull()) return false;
  Bitmap = image;
  return true;
}

bool LoadResourceBitmap(const std::string& Name, QImage& Bitmap) {
  return LoadResourceBitmap(Globals.ResourceLibrary, Name, Bitmap);
}

QImage LoadTextureBitmap() {
  QImage texture;
  // A failed load leaves texture null, so the same drawn piece that Build falls back on takes its
  // place.
  if (!LoadResourceBitmap(TextureResourceName(TextureResourceIndex()), texture)) texture = DrawFramePiece(11);
  return texture;
}
