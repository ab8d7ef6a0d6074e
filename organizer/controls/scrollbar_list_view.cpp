// The list view without scroll bars: a report-style tree widget (no root decoration) whose
// bars are switched off unless asked for. One of the small control variants of the
// organizer's controls; the anniversary, expense and task lists use it.
#include "organizer/controls/scrollbar_list_view.h"

#include <memory>

#include "platform/gui/property.h"

namespace {

Qt::ScrollBarPolicy Policy(bool show) { return show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; }

}  // namespace

TScrollbarListView::TScrollbarListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setColumnCount(0);
  setHorizontalScrollBarPolicy(Policy(show_h_scroll_));
  setVerticalScrollBarPolicy(Policy(show_v_scroll_));
}

void TScrollbarListView::SetShowHScroll(bool value) {
  if (StoreChanged(show_h_scroll_, value)) setHorizontalScrollBarPolicy(Policy(value));
}

void TScrollbarListView::SetShowVScroll(bool value) {
  if (StoreChanged(show_v_scroll_, value)) setVerticalScrollBarPolicy(Policy(value));
}

void TScrollbarListView::AddColumn(const std::string& caption, int width) {
  const int column = columnCount();
  setColumnCount(column + 1);
  headerItem()->setText(column, QString::fromStdString(caption));
  setColumnWidth(column, width);
}

QTreeWidgetItem* TScrollbarListView::AddItem(const std::string& caption,
                                             const std::vector<std::string>& sub_items,
                                             int image_index) {
  QStringList texts{QString::fromStdString(caption)};
  for (const std::string& text : sub_items) texts << QString::fromStdString(text);
  if (texts.size() > columnCount()) setColumnCount(static_cast<int>(texts.size()));
  auto owned = std::make_unique<QTreeWidgetItem>(texts);
  if (image_index >= 0 && image_index < static_cast<int>(small_images_.size()))
    owned->setIcon(0, small_images_[static_cast<size_t>(image_index)]);
  QTreeWidgetItem* item = owned.release();  // the view owns it from here on
  addTopLevelItem(item);
  return item;
}

QTreeWidgetItem* TScrollbarListView::Selected() const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->isSelected()) return topLevelItem(i);
  return nullptr;
}

void TScrollbarListView::MakeVisible(QTreeWidgetItem* item) {
  if (item) scrollToItem(item);
}
