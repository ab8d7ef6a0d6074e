// "Paragraph": the alignment, indents, spacing and line spacing of the selected paragraphs.
// Sizes are shown in points; the document keeps them in pixels.
#pragma once

#include <QDialog>
#include <QTextBlockFormat>

class QComboBox;
class QDoubleSpinBox;

class TfrmParagraph : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmParagraph(const QTextBlockFormat& format, QWidget* parent = nullptr);

  // The paragraph format chosen, to merge into the selected paragraphs.
  QTextBlockFormat Format() const;

  QComboBox* cmbAlignment;
  QDoubleSpinBox* spnLeft;
  QDoubleSpinBox* spnRight;
  QDoubleSpinBox* spnFirstLine;
  QDoubleSpinBox* spnBefore;
  QDoubleSpinBox* spnAfter;
  QComboBox* cmbLineSpacing;
};
