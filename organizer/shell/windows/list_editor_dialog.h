// TListEditorDialog: what the shell's list editors (categories, quick texts) share. A list
// whose entries are edited in place; keys the window previews over all its controls: Insert
// new (unless Shift alone is held), Shift+Insert the second kind of new entry where there is
// one, F2 edit, Shift+D delete, Esc close; while an entry is edited in place every key belongs
// to its editor. FormShow runs on every show; however the window closes, an edit still open
// ends with what was typed and FormClose runs once.
#pragma once

#include <QDialog>

class TEditListBox;

class TListEditorDialog : public QDialog {
 public:
  explicit TListEditorDialog(QWidget* parent = nullptr);

  virtual void FormShow() = 0;
  virtual void btnNewClick() = 0;
  virtual void btnEditClick() = 0;
  virtual void btnDeleteClick() = 0;
  virtual void FormClose() = 0;

 protected:
  // The list the editor works on. REQUIRES: set in the constructor of the derived window.
  void SetEditedList(TEditListBox* list) { list_ = list; }
  // Shift+Insert; nothing unless the editor has a second kind of entry.
  virtual void btnNewAlternateClick() {}

  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TEditListBox* list_ = nullptr;  // owned by the window through Qt's parent chain
  bool closed_ = false;           // FormClose ran
};
