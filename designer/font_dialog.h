// "Font" (the advanced one): every character format the designer keeps, in one dialog: the
// font and its size, bold, italic, underline, strikeout, all capitals, overline, the text colour and
// the text's background colour.
#pragma once

#include <QDialog>
#include <QTextCharFormat>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// The font names the designer offers: the installed families and the faces the platform
// serves under other names ("Arial"), sorted.
QStringList DesignerFontFamilies();

// The family to keep when a font dialog gave chosen for a text in family: the text's own name
// when chosen is only the face the platform serves for it.
QString KeptFamily(const QString& family, const QString& chosen);

class TfrmFont : public QDialog {
  Q_OBJECT

 public:
  // pick_color gives a colour starting from the one given (invalid when cancelled).
  TfrmFont(const QTextCharFormat& format, std::function<QColor(const QColor&)> pick_color,
           QWidget* parent = nullptr);

  // The formats chosen, to merge into the selection.
  QTextCharFormat Format() const;

  QComboBox* cmbFont;
  QSpinBox* spnSize;
  QCheckBox* chkBold;
  QCheckBox* chkItalic;
  QCheckBox* chkUnderline;
  QCheckBox* chkStrikeout;
  QCheckBox* chkAllCaps;
  QCheckBox* chkOverline;
  QPushButton* btnColor;
  QPushButton* btnBackColor;

 private:
  void ShowColors();

  QColor color_;       // text colour; invalid: automatic
  QColor back_color_;  // background; invalid: none
  std::function<QColor(const QColor&)> pick_color_;
};
