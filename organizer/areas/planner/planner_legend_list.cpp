// The planner's lists of event types.
#include "organizer/areas/planner/planner_legend_list.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "organizer/areas/planner/planner_legends.h"
#include "organizer/areas/planner/year_planner.h"
#include "platform/gui/colors.h"

namespace {

// Paints the entries of a type list.
class TLegendItemDelegate : public QStyledItemDelegate {
 public:
  // The combo becomes the delegate's QObject parent, which needs a non-const pointer. It therefore
  // deletes the delegate, and combo_ stays valid for as long as the delegate is in use.
  TLegendItemDelegate(const TPlannerLegendCombo& combo, int height)
      : QStyledItemDelegate(const_cast<TPlannerLegendCombo*>(&combo)), combo_(combo), height_(height) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool enabled = (option.state & QStyle::State_Enabled) != 0;
    DrawPlannerLegendItem(*painter, combo_.LegendOfIndex(index.row()), option.rect, enabled);
    // The entry's fill covers the whole rectangle, so a selection has to be drawn on top, as a
    // dotted frame. The right and bottom shrink by 1 because drawRect with a one pixel pen reaches
    // one pixel past the rectangle's size.
    if (option.state & QStyle::State_Selected) {
      painter->save();
      painter->setPen(QPen(clNavy(), 1, Qt::DotLine));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
      painter->restore();
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
  }

 private:
  const TPlannerLegendCombo& combo_;
  int height_;
};

}  // namespace

void DrawPlannerLegendItem(QPainter& Painter, int LegendID, const QRect& Rect, bool Enabled) {
  // The test for 0 comes before the array lookup, so "All" is white whatever PlannerColours[0]
  // holds. LegendID is not checked further and must be a valid index.
  const QColor back = !Enabled ? clWhite()
                      : LegendID == 0 ? clWhite()
                                      : ColorFromValue(Globals.PlannerColours[LegendID]);
  const QString text = LegendID == 0 ? QStringLiteral("All")
                                     : QString::fromStdString(PlannerLegendName(LegendID));
  Painter.save();
  Painter.fillRect(Rect, back);
  Painter.setPen(Enabled ? clBlack() : QColor(109, 109, 109));
  Painter.drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
  Painter.restore();
}

TPlannerLegendCombo::TPlannerLegendCombo(bool WithAll, int ItemHeight, QWidget* parent)
    : QComboBox(parent), index_base_(WithAll ? 0 : 1) {
  setItemDelegate(new TLegendItemDelegate(*this, ItemHeight));
  for (int id = index_base_; id <= kPlannerLegendCount; ++id)
    addItem(id == 0 ? QStringLiteral("All") : QString::fromStdString(PlannerLegendName(id)));
  // Qt selects the first item added to an empty combo box; this undoes that, so the list starts
  // with nothing chosen.
  setCurrentIndex(-1);
}

void TPlannerLegendCombo::SetLegend(int LegendID) {
  // Without "All" the base is 1, so LegendID 15 gives index 14, while LegendID 0 gives -1 and
  // clears the choice.
  const int index = LegendID - index_base_;
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

// Rewrites the texts in place; the number and order of entries do not change, so the chosen entry
// stays chosen.
void TPlannerLegendCombo::Refresh() {
  for (int i = 0; i < count(); ++i) {
    const int id = LegendOfIndex(i);
    setItemText(i, id == 0 ? QStringLiteral("All") : QString::fromStdString(PlannerLegendName(id)));
  }
  update();
}

void TPlannerLegendCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The style draws just the frame and the arrow; the caption is painted below by
  // DrawPlannerLegendItem.
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // Legend() returns 0 when nothing is chosen, so without this return an empty choice would be
  // painted as "All".
  if (currentIndex() < 0) return;
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  DrawPlannerLegendItem(painter, Legend(), field, isEnabled());
}
