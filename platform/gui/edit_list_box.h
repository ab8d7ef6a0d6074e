// TEditListBox: a list box whose items carry an integer (their object) and are edited in
// place on request: EditItem opens a line editor over the item, Return ends the edit and
// keeps the typed text, Esc ends it and keeps the old text, and so does leaving the editor
// (the text typed so far is kept). EditDone follows every end of an in-place edit. With
// Sorted set the items stay in text order, an edited item included.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <string>

class TEditListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TEditListBox(QWidget* parent = nullptr);

  // Inserts an item at row (appends when row is Count() or beyond); returns it.
  QListWidgetItem* InsertItem(int row, const std::string& text, int32_t object = 0);
  // The item's text and object. REQUIRES: item is one of the box's items.
  static std::string ItemText(const QListWidgetItem* item);
  static int32_t ItemObject(const QListWidgetItem* item);
  static void SetItemObject(QListWidgetItem* item, int32_t object);

  bool Sorted() const { return isSortingEnabled(); }
  void SetSorted(bool sorted);
  // The longest text the in-place editor takes; 0 for no limit.
  void SetMaxLength(int length) { maxLength_ = length; }
  int MaxLength() const { return maxLength_; }

  // Selects the item and starts editing it in place.
  void EditItem(QListWidgetItem* item);
  // An in-place edit runs.
  bool Editing() const;
  // Ends a running in-place edit keeping the typed text; nothing when none runs.
  void EndEdit();
  // The line editor of the running in-place edit; null when none runs.
  class QLineEdit* Editor() const;

 signals:
  void EditDone(QListWidgetItem* item);

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  int maxLength_ = 0;
  QListWidgetItem* edited_ = nullptr;  // the item of the running in-place edit
};
