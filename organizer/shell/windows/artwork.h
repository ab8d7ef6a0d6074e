// The organizer's own artwork, drawn by program: the 25 page textures the user chooses from,
// the pieces of the main window's frame, and the pictures of the desk-clock and about
// windows. The resource library is made from these by the build (tools/), and the main
// window falls back on them when the library is missing.
#pragma once

#include <QImage>

#include <string>

// Texture Number (1 .. 25), 128 x 128, tiling without seams. Other numbers give texture 11.
QImage DrawTexture(int Number);

// Frame pieces by their index in the main window's bitmap list: 0..3 the top-left,
// top-right, bottom-left and bottom-right corners (22 x 22); 4..7 the top, left, bottom and
// right edge pieces; 8 and 9 the top and bottom ornaments; 10 unused (1 x 1); 11 the built-in
// texture. 32-bit with alpha.
QImage DrawFramePiece(int Index);
constexpr int kFramePieceCount = 12;

// The named bitmaps of the resource library other than textures: "SHUT" (the desk clock's
// plate, 200 x 236) and "ABOUT" (the about box's, 380 x 300), each with a 12-pixel frame
// around an inside that the windows cover with the texture. Unknown names give a null image.
QImage DrawNamedBitmap(const std::string& Name);

// The resource name of texture Number: "TEXTURE" and the number in two digits.
std::string TextureResourceName(int Number);
