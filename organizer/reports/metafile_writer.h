// Metafiles of one raster picture, the form in which a report document carries its pictures:
// a header, one record that stretches a device-independent bitmap into the picture's
// rectangle, and the end record. The enhanced form goes into RTF as \emfblip, the Windows
// form as \wmetafile8 (which readers play with the anisotropic mapping mode: the window is the
// bitmap's rectangle in device pixels).
#pragma once

#include <string>

class QImage;

struct TMetafileSize {
  int Width = 0;   // the rectangle the bitmap is stretched into, in device pixels
  int Height = 0;
  // The picture's size in hundredths of a millimetre (enhanced form); 0: the rectangle's size
  // at PixelsPerInch.
  int FrameWidth = 0;
  int FrameHeight = 0;
  int PixelsPerInch = 96;
};

// The largest rectangle side the Windows form can hold (16-bit coordinates).
inline constexpr int kMaxMetafileSide = 32767;

// The bytes of an enhanced metafile (EMF). Transparent pixels are laid on white. Empty for a
// null image or a size outside 1 .. kMaxMetafileSide.
std::string EnhancedMetafile(const QImage& image, const TMetafileSize& size);
// The bytes of a Windows metafile (WMF) without a placeable header. As above.
std::string WindowsMetafile(const QImage& image, const TMetafileSize& size);
