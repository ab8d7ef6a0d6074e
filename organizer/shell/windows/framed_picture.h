// The picture of the desk clock and the about box: a named bitmap of the resource library
// with the user's cover texture laid over it, leaving a frame of the bitmap around the
// texture, so that the small windows match the notebook's look.
#pragma once

#include <QImage>

#include <string>

// Width of the frame of the bitmap that stays around the texture.
constexpr int kPictureFrame = 12;

// Bitmap with the rectangle from (12, 12) to (width - 12, height - 12) filled with Texture,
// tiled from the picture's top left corner. A picture too small for a frame stays as it is.
QImage FramedPicture(const QImage& Bitmap, const QImage& Texture);

// The framed picture of the named bitmap ("SHUT", "ABOUT") of the program's resource library
// with the user's texture; a null image when the library or the bitmap cannot be read.
QImage LoadFramedPicture(const std::string& Name);
