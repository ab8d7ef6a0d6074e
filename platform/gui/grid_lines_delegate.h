// TGridLinesDelegate: the item painter of report-style lists that show grid lines: each
// cell as the style paints it, with a light line on its right and bottom edges; and the
// set-up such a list shares.
#pragma once

#include <QColor>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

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

// Makes list a read-only report-style list with grid lines: flat rows of equal height chosen
// whole, with mode, and headers that are clicked (to sort) but not moved; the last column
// keeps its width.
inline void SetUpReportList(QTreeView& list, QAbstractItemView::SelectionMode mode) {
  list.setRootIsDecorated(false);
  list.setUniformRowHeights(true);
  list.setItemsExpandable(false);
  list.setSelectionMode(mode);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.setAllColumnsShowFocus(true);
  list.setItemDelegate(new TGridLinesDelegate(&list));
  list.header()->setSectionsClickable(true);
  list.header()->setSectionsMovable(false);
  list.header()->setStretchLastSection(false);
}
