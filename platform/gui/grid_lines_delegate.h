// TGridLinesDelegate: the item painter of report-style lists that show grid lines: each
// cell as the style paints it, with a light line on its right and bottom edges.
#pragma once

#include <QColor>
#include <QPainter>
#include <QStyledItemDelegate>

class TGridLinesDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(QColor(0xd4, 0xd0, 0xc8));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }
};
