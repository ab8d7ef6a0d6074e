// Pictures, horizontal lines and the page's background in a rich-text document.
#include "platform/gui/rich_text_objects.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

namespace {

// Only the leading signature bytes are compared, which tells the formats apart but does not prove
// that the picture decodes.
bool IsPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG"); }
bool IsJpeg(const QByteArray& bytes) { return bytes.startsWith("\xFF\xD8"); }

// The resource that keeps the background picture's bytes for saving.
const char kBackgroundPicture[] = "picture:background";

}  // namespace

QByteArray PictureBytes(const QTextDocument& document, const QString& name) {
  const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
  if (resource.userType() == QMetaType::QByteArray) {
    const QByteArray bytes = resource.toByteArray();
    if (IsPng(bytes) || IsJpeg(bytes)) return bytes;
  }
  // What reaches this point is a resource in another format, as bytes to decode or as the QImage
  // that InsertPicture stored. A missing resource or bytes that do not decode leave image null,
  // hence the empty result.
  QImage image;
  if (resource.userType() == QMetaType::QByteArray) image.loadFromData(resource.toByteArray());
  else if (resource.userType() == QMetaType::QImage) image = resource.value<QImage>();
  if (image.isNull()) return QByteArray();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

std::string InsertPicture(QTextCursor& cursor, const QByteArray& bytes, double width,
                          double height) {
  QImage image;
  if (!image.loadFromData(bytes)) return "The file is not a picture the designer can show.";
  QTextDocument* document = cursor.document();
  QString name;
  // Takes the lowest free number: with picture:1 and picture:2 present the name becomes picture:3.
  // Reusing a taken name would replace the picture behind the images that refer to it.
  for (int n = 1;; ++n) {
    name = QStringLiteral("picture:%1").arg(n);
    if (!document->resource(QTextDocument::ImageResource, QUrl(name)).isValid()) break;
  }
  if (IsPng(bytes) || IsJpeg(bytes)) {
    document->addResource(QTextDocument::ImageResource, QUrl(name), bytes);
  } else {
    document->addResource(QTextDocument::ImageResource, QUrl(name), image);
  }
  QTextImageFormat format;
  format.setName(name);
  // Each side falls back separately, so a 100 x 50 picture inserted with width 200 and height 0 is
  // shown at 200 x 50.
  format.setWidth(width > 0 ? width : image.width());
  format.setHeight(height > 0 ? height : image.height());
  cursor.insertImage(format);
  return "";
}

bool IsHorizontalLine(const QTextBlockFormat& format) {
  return format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

TBackground DocumentBackground(const QTextDocument& document) {
  TBackground background;
  const QTextFrameFormat format = document.rootFrame()->frameFormat();
  if (!format.hasProperty(QTextFormat::BackgroundBrush)) return background;
  const QBrush brush = format.background();
  if (brush.style() == Qt::TexturePattern) {
    // The brush holds only the finished tile, so the original bytes come from the resource and the
    // colour from the user property, where SetDocumentBackground puts them.
    background.Picture = PictureBytes(document, QString::fromLatin1(kBackgroundPicture));
    const QVariant color = format.property(QTextFormat::UserProperty);
    if (color.canConvert<QColor>()) background.Color = color.value<QColor>();
  } else if (brush.style() != Qt::NoBrush) {
    background.Color = brush.color();
  }
  return background;
}

std::string SetDocumentBackground(QTextDocument& document, const TBackground& background) {
  QTextFrameFormat format = document.rootFrame()->frameFormat();
  // A colour kept for an earlier picture would otherwise be read back with a new picture that has
  // none.
  format.clearProperty(QTextFormat::UserProperty);
  if (!background.Picture.isEmpty()) {
    // Decoding comes before addResource so that a refused picture leaves the document as it was;
    // format is still a local copy here.
    QImage picture;
    if (!picture.loadFromData(background.Picture))
      return "The file is not a picture the designer can show.";
    document.addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kBackgroundPicture)),
                         background.Picture);
    // The colour shows where the picture is transparent.
    if (background.Color.isValid()) {
      QImage tile(picture.size(), QImage::Format_ARGB32_Premultiplied);
      tile.fill(background.Color);
      QPainter painter(&tile);
      painter.drawImage(0, 0, picture);
      painter.end();
      picture = tile;
      format.setProperty(QTextFormat::UserProperty, background.Color);
    }
    format.setBackground(QBrush(QPixmap::fromImage(picture)));
  } else if (background.Color.isValid()) {
    format.setBackground(background.Color);
  } else {
    // DocumentBackground takes the missing brush property as no background and returns before it
    // looks for picture bytes.
    format.clearBackground();
  }
  document.rootFrame()->setFrameFormat(format);
  return "";
}
