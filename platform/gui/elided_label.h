// A label whose one line of text, when wider than the label, is cut at its end with an
// ellipsis ("Confer…") instead of losing its first and last letters to the label's edges.
#pragma once

#include <QLabel>

class TElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // The text as the label draws it at its present width.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
