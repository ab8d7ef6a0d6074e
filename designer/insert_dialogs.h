// The dialogs of the Insert menu: "Hyperlink" (the text shown and the link's target) and
// "Symbol" (a character from a font, chosen in a grid).
#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// OK and Cancel buttons for dialog, wired to accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// Shows color on a colour button (its name on the colour), or the text none when it is invalid.
void ShowColorOn(QPushButton* button, const QColor& color, const QString& none);

class TfrmHyperlink : public QDialog {
  Q_OBJECT

 public:
  // text is shown for editing (read-only when it is the selection's).
  TfrmHyperlink(const QString& text, bool text_fixed, const QString& target,
                QWidget* parent = nullptr);

  QLineEdit* edtText;
  QLineEdit* edtTarget;
};

class TfrmSymbol : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSymbol(QWidget* parent = nullptr);

  // Shows the characters of family's subset holding symbol, symbol chosen.
  void Choose(const QString& family, QChar symbol);
  QString Family() const;
  // The chosen character; 0 when none is.
  QChar Symbol() const;

  QFontComboBox* cmbFont;
  QComboBox* cmbSubset;
  QTableWidget* grdSymbols;
  QLabel* lblCode;

 private:
  void FillGrid();
};
