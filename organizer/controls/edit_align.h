// TEditAlign: a single-line edit whose text is left-aligned, right-aligned or centred.
#pragma once

#include <QLineEdit>

class TEditAlign : public QLineEdit {
  Q_OBJECT

 public:
  enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

  explicit TEditAlign(QWidget* parent = nullptr);

  TAlignment Alignment() const { return alignment_; }
  // Realigns the text at once; the text and the caret stay. Same value: nothing.
  void SetAlignment(TAlignment value);

 private:
  TAlignment alignment_ = TAlignment::taLeftJustify;
};
