// The main window's own frame: the bitmaps it is made of, painting it at a size, the hit test
// that tells which part of the borderless window lies under a point, and the resource
// library the textures come from.
#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <string>

// The eleven bitmaps of the frame, built once from the bitmap list and the texture.
struct TFrameBitmaps {
  QImage Texture;
  std::array<QImage, 4> Corners;  // top-left, top-right, bottom-left, bottom-right
  QImage Top, Left, Bottom, Right;  // edge strips, each piece repeated 100 times
  QImage TopOrnament, BottomOrnament;

  // Builds the strips and ornaments from the bitmap list (see DrawFramePiece).
  static TFrameBitmaps Build(const QImage& Texture);
};

// The frame picture for a client of Size, with the ornaments placed over the spine of a
// notebook panel MainWidth wide: the texture tiled, the corners blended in, the strips along
// the edges, the ornaments at the top and bottom edges around x = width - MainWidth / 2 - 2.
QImage PaintFrame(const TFrameBitmaps& Bitmaps, QSize Size, int MainWidth);

// What lies under a point of the borderless window.
enum class TFrameHit { Caption, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The hit test of a client point (X, Y) of a W x H window with a Border-pixel frame. Points
// exactly Border pixels from an edge, and every point inside, are the caption.
TFrameHit FrameHitTest(int X, int Y, int W, int H, int Border = 12);

// "Settings"/TextureIndex of the user (default 10) + 1.
int TextureResourceIndex();
// Loads the named bitmap from the resource library file Library into Bitmap; false (and
// Bitmap untouched) when the library or the bitmap cannot be read.
bool LoadResourceBitmap(const std::string& Library, const std::string& Name, QImage& Bitmap);
// Loads the named bitmap from the program's resource library (Globals.ResourceLibrary).
bool LoadResourceBitmap(const std::string& Name, QImage& Bitmap);
// The user's texture from the resource library; the built-in texture when it cannot be read.
QImage LoadTextureBitmap();
