// "Borders": the lines around the selected paragraphs: which sides, the line's style, width
// and colour, and its distance from the text, with a preview. Sizes are shown in points; the
// document keeps them in pixels.
#pragma once

#include <QDialog>

#include <functional>

#include "platform/gui/text_borders.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

class TfrmParagraphBorders : public QDialog {
  Q_OBJECT

 public:
  // pick_color gives a colour starting from the one given (invalid when cancelled).
  TfrmParagraphBorders(const TBorderLines& borders, std::function<QColor(const QColor&)> pick_color,
                       QWidget* parent = nullptr);

  // The borders chosen: the ticked sides with the chosen line.
  TBorderLines Borders() const;

  QCheckBox* chkTop;
  QCheckBox* chkBottom;
  QCheckBox* chkLeft;
  QCheckBox* chkRight;
  QPushButton* btnNone;  // clears every side
  QPushButton* btnBox;   // ticks every side
  QComboBox* cmbStyle;
  QComboBox* cmbWidth;
  QDoubleSpinBox* spnSpacing;
  QPushButton* btnColor;
  QWidget* pnlPreview;

 private:
  void ShowColor();

  QColor color_;  // invalid: automatic
  std::function<QColor(const QColor&)> pick_color_;
};
