// Contact pictures in the Images table.
#include "organizer/areas/contacts/contact_images.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"

namespace {

// Moves the Images table to the contact's first picture row; false when there is none.
bool FindImageRow(TDataSet& images, int contact_id) {
  // All three columns must match, since the table is shared: the same ID can belong to another
  // user or another entity type. On success the table stays on the row found, and the callers
  // read, edit or delete it there without a further search; on failure it stands at the end.
  for (images.First(); !images.Eof(); images.Next())
    if (images.FieldByName("ID").AsInteger() == contact_id &&
        images.FieldByName("ResourceID").AsInteger() == Globals.ResourceID &&
        images.FieldByName("EntityTypeID").AsInteger() == kContactEntityType)
      return true;
  return false;
}

}  // namespace

std::string EncodeBitmap(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

QImage DecodePicture(const std::string& bytes) {
  QImage image;
  // No bytes give the null image, the same result as bytes that cannot be decoded, so callers need
  // only test isNull().
  if (!bytes.empty())
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  return image;
}

bool ContactHasImage(int contact_id) {
  TTableUse images(dbMod->tblImages);
  return FindImageRow(*images, contact_id);
}

QImage ReadContactImage(int contact_id) {
  TTableUse images(dbMod->tblImages);
  if (!FindImageRow(*images, contact_id)) return QImage();
  return DecodePicture(images->FieldByName("Image").AsString());
}

void WriteContactImage(int contact_id, const QImage& image) {
  TTableUse images(dbMod->tblImages);
  // A row that exists already carries the right keys, so only the picture changes. A new row needs
  // all three key columns, or FindImageRow would not find it again.
  if (FindImageRow(*images, contact_id)) {
    images->Edit();
  } else {
    images->Append();
    images->FieldByName("ID").SetAsInteger(contact_id);
    images->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
    images->FieldByName("EntityTypeID").SetAsInteger(kContactEntityType);
  }
  images->FieldByName("Image").SetAsString(EncodeBitmap(image));
  images->Post();
}

void DeleteContactImage(int contact_id) {
  TTableUse images(dbMod->tblImages);
  if (FindImageRow(*images, contact_id)) images->Delete();
}

const char kContactPictureFilter[] =
    "Pictures (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif|Bitmaps (*.bmp)|*.bmp|"
    "All files (*.*)|*.*";

QImage ReadContactPictureFile(const std::string& file) {
  QImageReader reader(QString::fromStdString(file));
  // Applies the orientation stored in the file, as cameras write it, when the picture is read.
  reader.setAutoTransform(true);
  // Read at the size it is stored with: a large photo is decoded no larger than needed.
  const QSize size = reader.size();
  // The size comes from the file before decoding; 4000 x 3000 is read as 1024 x 768. A quarter
  // turn afterwards swaps the sides, which still fit because the limit is a square.
  if (size.isValid() && (size.width() > kContactPictureMaxSide || size.height() > kContactPictureMaxSide))
    reader.setScaledSize(size.scaled(kContactPictureMaxSide, kContactPictureMaxSide, Qt::KeepAspectRatio));
  // Some formats cannot tell their size in advance and are decoded in full; the check below then
  // scales the finished picture. A null picture is returned as it is.
  QImage picture = reader.read();
  if (!picture.isNull() &&
      (picture.width() > kContactPictureMaxSide || picture.height() > kContactPictureMaxSide))
    picture = picture.scaled(kContactPictureMaxSide, kContactPictureMaxSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
  return picture;
}
