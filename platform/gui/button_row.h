// The row of buttons along the bottom of a dialog: optional widgets at the left (a check box),
// the buttons at the right. Enter presses the default button wherever the focus is; no other
// button takes Enter for itself when it has the focus.
#pragma once

#include <vector>

class QHBoxLayout;
class QPushButton;
class QWidget;

// REQUIRES: default_button is one of buttons.
QHBoxLayout* ButtonRow(const std::vector<QWidget*>& left, const std::vector<QPushButton*>& buttons,
                       QPushButton* default_button);
