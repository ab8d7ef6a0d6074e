// Bullets and numbering: putting the paragraphs of a selection into a list, changing the
// list's look and taking them out again. The commands and the "Bullets and Numbering" dialog
// run these on the editor's cursor.
#pragma once

#include <QDialog>
#include <QTextListFormat>

class QListWidget;
class QSpinBox;
class QTextCursor;

// The list the paragraph at cursor belongs to, as a format; ListStyleUndefined when none.
QTextListFormat CurrentListFormat(const QTextCursor& cursor);

// Bullets or numbering (style) for the paragraphs of cursor's selection: they leave their
// list when the first of them already has that style, otherwise they all get it.
void ToggleList(QTextCursor& cursor, QTextListFormat::Style style);

// Gives the paragraphs of cursor's selection the list format; with ListStyleUndefined they
// leave their lists.
void ApplyListFormat(QTextCursor& cursor, const QTextListFormat& format);

// "Bullets and Numbering": the look of the list (none, three bullets, five numberings) and
// its level.
class TfrmListFormat : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmListFormat(QWidget* parent = nullptr);

  // Shows format (ListStyleUndefined: no list) in the controls.
  void SetFormat(const QTextListFormat& format);
  // The format chosen; ListStyleUndefined for None.
  QTextListFormat Format() const;

  QListWidget* lstStyles;
  QSpinBox* spnLevel;

 private:
  void UpdateControls();
};
