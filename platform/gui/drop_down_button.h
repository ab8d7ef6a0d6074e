// TDropDownButton: a tool button with a drop-down arrow at its side. A click on the button
// emits clicked as usual; a click on the arrow (or Alt+Down while it has the focus) emits
// DropDownClick instead, and no menu opens unless the owner opens one.
#pragma once

#include <QToolButton>

class TDropDownButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TDropDownButton(QWidget* parent = nullptr);

  // The arrow's part of the button, in the button's coordinates.
  QRect ArrowRect() const;

 signals:
  void DropDownClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
