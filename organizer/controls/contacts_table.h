// TKWContactsTable: a custom-drawn card table. Cards (contacts_table_items.h) are laid out in
// columns of equal width from top to bottom and left to right; the table scrolls
// horizontally, lets the user drag the divider between columns to size them, keeps a
// selected and a focused card, moves between cards with the keyboard, edits one line of a
// card in place (TKWCTEditor) and shows a card's hint after the hint pause.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>

#include "organizer/controls/contacts_table_items.h"
#include "organizer/controls/contacts_table_layout.h"
#include "platform/gui/border_style.h"
#include "platform/gui/font.h"

class QLabel;
class TKWContactsTable;

// The single-line in-place editor of a card line: no frame, no tab stop. Esc ends editing
// cancelling, Enter accepting (both posted to the table); other characters typed are passed
// on to the table's OnKeyPress.
class TKWCTEditor : public QLineEdit {
  Q_OBJECT

 public:
  // The editor belongs to table (its parent is the table's viewport).
  explicit TKWCTEditor(TKWContactsTable* table);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TKWContactsTable* table_;  // not owned; outlives the editor
};

class TKWContactsTable : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TKWContactsTable(QWidget* parent = nullptr);
  ~TKWContactsTable() override;

  // The cards. Owned by the table.
  TKWContactsTableItems& Items() { return *items_; }
  const TKWContactsTableItems& Items() const { return *items_; }
  // Copies the cards of source (sorted).
  void SetItems(const TKWContactsTableItems& source) { items_->Assign(source); }

  // Published settings; a setter does nothing when the value is unchanged.
  bool CustomDrawing() const { return custom_drawing_; }
  void SetCustomDrawing(bool value);
  int ItemLineHeight() const { return item_line_height_; }
  void SetItemLineHeight(int value);
  int CaptionHeight() const { return caption_height_; }
  void SetCaptionHeight(int value);
  QColor CaptionColor() const { return caption_color_; }
  void SetCaptionColor(const QColor& value);
  // Font and text colour of the card captions (the control's font in black by default).
  const TFont& CaptionFont() const { return caption_font_; }
  void SetCaptionFont(const TFont& value);
  int ColumnWidth() const { return column_width_; }
  // Raised to 40 when smaller.
  void SetColumnWidth(int value);
  int ItemTextWidth() const { return item_text_width_; }
  // Lowered to ColumnWidth when larger.
  void SetItemTextWidth(int value);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int value);
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle value);
  const std::string& NoItemsText() const { return no_items_text_; }
  void SetNoItemsText(const std::string& value);
  bool ShowDividers() const { return show_dividers_; }
  void SetShowDividers(bool value);
  QColor DividersColor() const { return dividers_color_; }
  void SetDividersColor(const QColor& value);
  QColor SelectionColor() const { return selection_color_; }
  void SetSelectionColor(const QColor& value);
  QColor SelectionTextColor() const { return selection_text_color_; }
  void SetSelectionTextColor(const QColor& value);
  bool AllowSizing() const { return allow_sizing_; }
  void SetAllowSizing(bool value) { allow_sizing_ = value; }
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool value);
  bool Sorted() const { return sorted_; }
  // Switching it on sorts the cards.
  void SetSorted(bool value);
  bool CustomSort() const { return custom_sort_; }
  void SetCustomSort(bool value) { custom_sort_ = value; }
  bool RightClickSelect() const { return right_click_select_; }
  void SetRightClickSelect(bool value) { right_click_select_ = value; }
  bool ReadOnly() const { return read_only_; }
  // Switching it cancels editing.
  void SetReadOnly(bool value);
  int MaxItemHintWidth() const { return max_item_hint_width_; }
  // Raised to 20 when smaller.
  void SetMaxItemHintWidth(int value) { max_item_hint_width_ = std::max(value, 20); }
  bool ItemsHints() const { return items_hints_; }
  void SetItemsHints(bool value) { items_hints_ = value; }
  // The background colour (white by default).
  QColor Color() const { return color_; }
  void SetColor(const QColor& value);

  // Selection and focus.
  TKWContactsTableItem* Selected() const { return selected_; }
  // Asks OnChanging, then selects the card (or none), makes it visible, fires OnChange.
  void SetSelected(TKWContactsTableItem* item);
  TKWContactsTableItem* FocusedItem() const { return focused_item_; }
  void SetFocusedItem(TKWContactsTableItem* item);
  // Selects and focuses the first card whose caption's first character, upper-cased (an
  // accented Latin letter as its plain letter: "Ñ" as "N"), does not compare below the
  // upper-cased letter; nothing when every card compares below.
  void SelectByLetter(char letter);

  // Hit tests: the first card whose rectangle holds the point, or null; the line of the
  // card under y, or -1 (x plays no part).
  TKWContactsTableItem* ItemAtPos(int x, int y) const;
  int LineAtY(const TKWContactsTableItem* item, int y) const;
  // The card's rectangle on the client area.
  QRect ItemRect(const TKWContactsTableItem* item) const;
  // The nearest card (by top) in the column left / right of the card, or null.
  TKWContactsTableItem* ItemToLeft(const TKWContactsTableItem* item) const;
  TKWContactsTableItem* ItemToRight(const TKWContactsTableItem* item) const;

  // The card's height; OnItemHeight may change it with CustomDrawing.
  virtual int GetItemHeight(const TKWContactsTableItem* item);
  // CanEdit starts True; OnEditingSubItem may refuse.
  virtual bool CanEditSubItem(TKWContactsTableItem* item, int sub_item);

  // Opens the in-place editor on a line of a card; true when it opened.
  bool BeginEdit(TKWContactsTableItem* item, int sub_item);
  // Closes the editor, storing its text in the line when accepting.
  void EndEdit(bool accept);
  TKWCTEditor* Editor() const { return editor_; }
  TKWContactsTableItem* EditedItem() const { return edited_item_; }
  int EditedSubItem() const { return edited_sub_item_; }

  // Layout and scrolling.
  void ArrangeItems();
  void UpdateScrollWidth();
  // Scrolls to pos clamped to 0 .. total width - client width.
  void ScrollTo(int pos);
  // Scrolls so that the card and its border are in view.
  void MakeVisible(TKWContactsTableItem* item);
  int ColumnCount() const { return column_count_; }
  int TotalWidth() const { return total_width_; }
  int ScrollPos() const { return scroll_pos_; }
  // The horizontal metrics the drawing and the hit tests use.
  TKWColumnMetrics Metrics() const;

  // True while the table or its editor has the keyboard focus.
  bool HasFocusInside() const;

 signals:
  void OnDeletion(TKWContactsTableItem* item);
  void OnChange(TKWContactsTableItem* item);
  void OnChanging(TKWContactsTableItem* item, bool& allow_change);
  void OnItemHeight(const TKWContactsTableItem* item, int& item_height);
  void OnDrawItem(QPainter* canvas, TKWContactsTableItem* item, const QRect& rect);
  void OnSortItems(TKWContactsTableItem* item1, TKWContactsTableItem* item2, int& compare);
  void OnColumnSized(int new_size);
  void OnEditingSubItem(TKWContactsTableItem* item, int sub_item, bool& can_edit);
  void OnEditedSubItem(TKWContactsTableItem* item, int sub_item, std::string& new_text);
  void OnItemHint(TKWContactsTableItem* item, std::string& item_hint, int& max_width,
                  bool& show_hint);
  void OnDblClick();
  // A character typed into the in-place editor.
  void OnKeyPress(const QString& text);

 protected:
  // Fires OnDeletion.
  virtual void ItemDeleted(TKWContactsTableItem* item);
  virtual void DrawNoItems(QPainter& painter);
  virtual void DrawItems(QPainter& painter);
  virtual void DrawItem(QPainter& painter, TKWContactsTableItem* item);
  virtual void DrawDividers(QPainter& painter);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class TKWContactsTableItems;
  friend class TKWContactsTableItem;

  // Called by the collection.
  void ItemsChanged();                          // arrange, scroll width, repaint
  void InvalidateItem(const TKWContactsTableItem* item);
  void ItemRemoving(TKWContactsTableItem* item);  // drops hover and editor of the card
  void ForgetSelectionAndFocus();
  // Unselects a card that is being deleted, even when OnChanging refuses.
  void UnselectForDeletion(TKWContactsTableItem* item);
  // Compares through OnSortItems; false when the table does not sort by the event.
  bool CompareItems(TKWContactsTableItem* item1, TKWContactsTableItem* item2, int* result);

  // Label and value parts of a line band of the card.
  QRect LineBand(const TKWContactsTableItem* item, int line) const;
  QRect ValuePart(const TKWContactsTableItem* item, int line) const;
  QRect LabelPart(const TKWContactsTableItem* item, int line) const;
  // The card of the column nearest to item's top among the cards at positions from..to-1
  // (the first found on a tie), or null.
  TKWContactsTableItem* NearestInColumn(const TKWContactsTableItem* item, int column, int from,
                                        int to) const;
  void RepaintFocusCards();
  void FrameWithFocusBrush(QPainter& painter, const QRect& rect) const;
  bool IsRightToLeft() const { return layoutDirection() == Qt::RightToLeft; }
  int ClientWidth() const;
  int ClientHeight() const;
  // Selects the card and moves the focus to the selection.
  void SelectAndFocus(TKWContactsTableItem* item);
  void StopHint();
  void ShowItemHint();
  bool Connected(const QMetaMethod& signal) const;

  std::unique_ptr<TKWContactsTableItems> items_;  // owned
  std::unique_ptr<QLabel> hint_window_;           // owned top-level hint window
  QTimer show_hint_timer_;
  QTimer hide_hint_timer_;
  TKWContactsTableItem* hover_item_ = nullptr;    // card under the mouse
  QPointer<TKWCTEditor> editor_;                  // child of the viewport; null when idle
  TKWContactsTableItem* edited_item_ = nullptr;  // card being edited, in items_; not owned
  int edited_sub_item_ = -1;
  bool over_divider_ = false;                     // the mouse is over a divider
  bool sizing_ = false;                           // a divider is being dragged
  int sized_divider_ = 0;                         // number (1..) of the divider under the mouse
  int column_count_ = 0;
  int column_width_ = 100;
  int border_width_ = 6;
  TBorderStyle border_style_ = TBorderStyle::bsSingle;
  int scroll_pos_ = 0;
  int total_width_ = 0;
  std::string no_items_text_ = "No Items";
  bool custom_drawing_ = false;
  int item_line_height_ = 16;
  int caption_height_ = 16;
  QColor caption_color_;
  TFont caption_font_;
  int item_text_width_ = 70;
  bool show_dividers_ = true;
  QColor dividers_color_;
  QColor selection_color_;
  QColor selection_text_color_;
  QColor color_;
  bool allow_sizing_ = true;
  bool hide_selection_ = false;
  bool sorted_ = false;
  bool custom_sort_ = false;
  bool right_click_select_ = true;
  bool read_only_ = false;
  int max_item_hint_width_ = 100;
  bool items_hints_ = false;
  TKWContactsTableItem* selected_ = nullptr;      // not owned
  TKWContactsTableItem* focused_item_ = nullptr;  // not owned
  bool editing_ = false;
};
