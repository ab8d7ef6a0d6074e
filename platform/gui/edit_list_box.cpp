// The list box with in-place editing.
#include "platform/gui/edit_list_box.h"

#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

constexpr int kObjectRole = Qt::UserRole;

// Line editors limited to the box's maximum length.
class TEditDelegate : public QStyledItemDelegate {
 public:
  explicit TEditDelegate(TEditListBox& box) : QStyledItemDelegate(&box), box_(box) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Read each time an editor is created, so a changed limit applies from the next edit on.
    if (line && box_.MaxLength() > 0) line->setMaxLength(box_.MaxLength());
    return editor;
  }

 private:
  TEditListBox& box_;
};

}  // namespace

TEditListBox::TEditListBox(QWidget* parent) : QListWidget(parent) {
  // With the built-in triggers off, a double click or key starts no edit; EditItem does, and it
  // records the item in edited_.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new TEditDelegate(*this));
}

QListWidgetItem* TEditListBox::InsertItem(int row, const std::string& text, int32_t object) {
  auto* item = new QListWidgetItem(QString::fromStdString(text));
  // Flags and object are set while the item is outside the list, so no change signals are sent for
  // them.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(kObjectRole, object);
  if (row >= count())
    addItem(item);
  else
    insertItem(row, item);
  return item;
}

std::string TEditListBox::ItemText(const QListWidgetItem* item) {
  return item->text().toStdString();
}

int32_t TEditListBox::ItemObject(const QListWidgetItem* item) {
  return item->data(kObjectRole).toInt();
}

void TEditListBox::SetItemObject(QListWidgetItem* item, int32_t object) {
  item->setData(kObjectRole, object);
}

void TEditListBox::SetSorted(bool sorted) {
  setSortingEnabled(sorted);
  if (sorted) sortItems();
}

void TEditListBox::EditItem(QListWidgetItem* item) {
  if (!item) return;
  setCurrentItem(item);
  scrollToItem(item);
  // Set only after setCurrentItem, because leaving another item under edit closes its editor, and
  // closeEditor clears edited_.
  edited_ = item;
  editItem(item);
}

bool TEditListBox::Editing() const { return state() == QAbstractItemView::EditingState; }

void TEditListBox::EndEdit() {
  QLineEdit* editor = Editor();
  if (!editor) return;
  // Commit has to precede closing, which by itself drops the typed text. The closeEditor override
  // then emits EditDone.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QLineEdit* TEditListBox::Editor() const {
  if (!Editing() || !edited_) return nullptr;
  return qobject_cast<QLineEdit*>(indexWidget(indexFromItem(edited_)));
}

void TEditListBox::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QListWidget::closeEditor(editor, hint);
  // Held by pointer, not by row, since a commit in a sorted box can move the item. edited_ is
  // cleared before the signal, so a slot may call EditItem again without its new item being wiped.
  QListWidgetItem* item = edited_ ? edited_ : currentItem();
  edited_ = nullptr;
  if (item) {
    setCurrentItem(item);
    scrollToItem(item);
  }
  // The item is null when no edit was recorded and the box has no current item.
  emit EditDone(item);
}
