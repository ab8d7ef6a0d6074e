// The hyperlink label.
#include "platform/gui/hyperlink_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

// Plain text format keeps a caption with angle brackets from being read as rich text.
THyperlinkLabel::THyperlinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  UpdateLook();
}

void THyperlinkLabel::SetCaption(const std::string& caption) {
  setText(QString::fromStdString(caption));
}

void THyperlinkLabel::SetURL(const std::string& url) {
  url_ = url;
  UpdateLook();
}

void THyperlinkLabel::UpdateLook() {
  const bool link = !url_.empty();
  setStyleSheet(link ? "color: #1a4fa0; text-decoration: underline;" : "");
  setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void THyperlinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Qt keeps sending mouse events to the pressed label, so a release outside it must not count as
  // a click.
  if (event->button() != Qt::LeftButton || url_.empty() || !rect().contains(event->position().toPoint()))
    return;
  // The address and the flag are read after this signal, so a directly connected slot can still
  // change what is opened.
  emit Clicked();
  if (opens_url_) QDesktopServices::openUrl(QUrl(QString::fromStdString(url_), QUrl::TolerantMode));
}
