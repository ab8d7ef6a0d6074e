// The elided label: draws its frame, then its text cut to what its contents take.
#include "platform/gui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace {

QRect TextRect(const QLabel& label) {
  const int m = label.margin();
  return label.contentsRect().adjusted(m, m, -m, -m);
}

}  // namespace

QString TElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, TextRect(*this).width());
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextRect(*this), static_cast<int>(alignment()), palette(), isEnabled(),
                        ShownText(), foregroundRole());
}
