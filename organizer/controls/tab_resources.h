// The artwork of the tab controls, looked up by resource name: the background and cover
// textures, the page curls, the scroll button glyphs and the hand cursors. Everything is
// painted in code, once, at the sizes the controls expect.
#pragma once

#include <QImage>
#include <QPoint>

#include <string>

// Bitmaps by name: "Marble_" (128 x 128 background texture), "Wood_" (96 x 96 cover
// texture), "LeftCurl_" (13 x 17) and "RightCurl_" (14 x 17) page curls on a white
// (transparent) ground, "vnextbtn_" and "vpriorbtn_" (5 x 5 scroll glyphs on a white ground).
// An unknown name gives a null image. Images are 32-bit RGB.
QImage TabResourceBitmap(const std::string& Name);

// A cursor picture with its hot spot.
struct TCursorArt {
  QImage Image;   // 32 x 32, ARGB with a transparent ground; null for an unknown name
  QPoint HotSpot;  // the pixel that points
};

// Cursors by name: "TopHand_T" (pointing up), "RightHand_T" (pointing right), "LeftHand_T"
// (pointing left).
TCursorArt TabResourceCursor(const std::string& Name);
