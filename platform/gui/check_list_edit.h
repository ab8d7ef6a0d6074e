// TCheckListEdit: a drop-down check list. Its items are texts, each with a tick and an
// attached 32-bit integer (its object); its text names the ticked items in item order between
// a start and an end character, separated by a delimiter ("[Home,Work]", "[]" when none is
// ticked). The list drops down below the control as a popup of its own size in which a click
// or the space bar ticks an item and Esc or Return closes it; the control itself may be as
// narrow as nothing, so that only its list is ever seen. Change is emitted whenever the text
// changes, by the user or by the program.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QListWidget;
class QListWidgetItem;

class TCheckListEdit : public QWidget {
  Q_OBJECT

 public:
  explicit TCheckListEdit(QWidget* parent = nullptr);
  ~TCheckListEdit() override;

  // ---- Items ----
  int Count() const;
  // Appends an unticked item; returns its index.
  int AddItem(const std::string& text, int32_t object);
  // Removes every item.
  void Clear();
  // REQUIRES for the item accessors: 0 <= index < Count().
  std::string ItemText(int index) const;
  int32_t ItemObject(int index) const;
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  // Index of the first item whose object is object; -1 when none.
  int IndexOfObject(int32_t object) const;

  // ---- Text ----
  // The ticked items' texts in item order, joined by the delimiter, between start and end.
  std::string Text() const;
  char TextStartChar() const { return startChar_; }
  void SetTextStartChar(char c);
  char TextEndChar() const { return endChar_; }
  void SetTextEndChar(char c);
  const std::string& TextDelimiter() const { return delimiter_; }
  void SetTextDelimiter(const std::string& delimiter);

  // ---- The drop-down list ----
  int DropDownWidth() const { return dropWidth_; }
  void SetDropDownWidth(int width) { dropWidth_ = width; }
  int DropDownHeight() const { return dropHeight_; }
  void SetDropDownHeight(int height) { dropHeight_ = height; }
  // Shows the list below the control's left edge (kept on the screen) with the focus in it.
  void DropDown();
  // Hides the list.
  void CloseUp();
  bool DroppedDown() const;
  // The popup's list; its items are the control's items. Owned by the control.
  QListWidget* List() const { return list_; }

 signals:
  void Change();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Emits Change when the text differs from the one last reported.
  void TextMayHaveChanged();

  QWidget* popup_;     // the drop-down window; a child of this control
  QListWidget* list_;  // inside popup_
  int dropWidth_ = 200;
  int dropHeight_ = 175;
  char startChar_ = '[';
  char endChar_ = ']';
  std::string delimiter_ = ",";
  std::string reported_;  // the text of the last Change
};
