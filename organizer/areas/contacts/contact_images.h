// Contact pictures: at most one row per contact in the shared Images table (the contact's ID,
// the user, entity type 3), holding the picture as a Windows bitmap file. Every operation
// works on the first such row in table order. Pictures are decoded by Qt's image readers; a
// row whose bytes no reader understands shows as no picture.
#pragma once

#include <QImage>

#include <string>

// Entity type of contacts in Images and CategoriesLookup.
inline constexpr int kContactEntityType = 3;

// The user has a picture row for the contact.
bool ContactHasImage(int contact_id);
// The picture of the contact's row; a null image when there is none or it cannot be read.
QImage ReadContactImage(int contact_id);
// Stores the picture (as a Windows bitmap) in the contact's row, appending one when needed.
// REQUIRES: !image.isNull().
void WriteContactImage(int contact_id, const QImage& image);
// Deletes the contact's picture row, when there is one.
void DeleteContactImage(int contact_id);

// The picture as the bytes of a Windows bitmap file, and back.
std::string EncodeBitmap(const QImage& image);
QImage DecodePicture(const std::string& bytes);

// The pictures a contact's picture can be loaded from: what the image readers read, bitmaps,
// PNG, JPEG and GIF files, as a file dialog filter ("Pictures (...)|...|Bitmaps ...").
extern const char kContactPictureFilter[];
// The longer side of a stored picture at most: a larger photo is scaled down to it (keeping
// its proportions), so a camera's picture does not become a bitmap of tens of megabytes.
inline constexpr int kContactPictureMaxSide = 1024;
// Reads the picture in file with the image readers (turned upright as the file says), scaled
// down to kContactPictureMaxSide; a null image when no reader understands the file.
QImage ReadContactPictureFile(const std::string& file);
