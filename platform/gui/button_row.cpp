// Button rows of dialogs.
#include "platform/gui/button_row.h"

#include <QHBoxLayout>
#include <QPushButton>

// Puts a stretch between the two groups to take the spare width, and clears auto-default on the
// buttons before setting the one default.
QHBoxLayout* ButtonRow(const std::vector<QWidget*>& left, const std::vector<QPushButton*>& buttons,
                       QPushButton* default_button) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : left) row->addWidget(widget);
  row->addStretch();
  for (QPushButton* button : buttons) {
    button->setAutoDefault(false);
    row->addWidget(button);
  }
  default_button->setDefault(true);
  return row;
}
