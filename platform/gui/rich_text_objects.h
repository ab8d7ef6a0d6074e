// Pictures, horizontal lines and the page's background in a rich-text document, as the RTF
// reader and writer keep them and the template designer edits them.
//
// A picture lives in the document as an image resource named "picture:N" that holds the
// file's own bytes (PNG or JPEG as they came, other formats turned into PNG), so that saving
// writes the picture as it was inserted.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <string>

class QTextBlockFormat;
class QTextCursor;
class QTextDocument;

// The bytes of the picture named name in document, as PNG or JPEG; empty when there is none.
QByteArray PictureBytes(const QTextDocument& document, const QString& name);

// Inserts the picture in bytes at cursor, width x height pixels (0: its own size).
// Returns "" or why bytes are no picture.
std::string InsertPicture(QTextCursor& cursor, const QByteArray& bytes, double width = 0,
                          double height = 0);

// Whether the paragraph format is a horizontal line.
bool IsHorizontalLine(const QTextBlockFormat& format);

// What lies under a document's text.
struct TBackground {
  QColor Color;        // invalid: none
  QByteArray Picture;  // PNG or JPEG bytes, repeated over the page; empty: none
};

TBackground DocumentBackground(const QTextDocument& document);
// Gives document background; returns "" or why its picture cannot be shown (nothing changes).
std::string SetDocumentBackground(QTextDocument& document, const TBackground& background);
