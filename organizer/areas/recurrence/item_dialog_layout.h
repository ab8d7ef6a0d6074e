// What the dialogs of items that can repeat (appointment, expense, planner event) share in
// their make-up: the red "Repeating" mark beside their first field, the notes and categories
// rows that end their grid of fields, and the row of buttons below it: "Repeat" and "Alarm"
// on the left, "OK" and "Cancel" on the right.
#pragma once

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/shell/core/dialog_buttons.h"

// The "Repeating" mark, hidden until the dialog shows it.
inline QLabel* NewRepeatingMark(QWidget* parent) {
  auto* mark = new QLabel("Repeating", parent);
  mark->setStyleSheet("color: #b00000; font-weight: bold;");
  return mark;
}

// "Repeat" ("btnRepeat").
inline QPushButton* NewRepeatButton(QWidget* parent) {
  auto* button = new QPushButton("Repeat", parent);
  button->setObjectName("btnRepeat");
  return button;
}

// Ends grid with the notes at row (taking the spare height) and the categories below them,
// and lays out dialog: the grid over the row of buttons.
inline void LayOutItemDialog(QDialog& dialog, QGridLayout* grid, int row, QLabel* notes_label,
                             QWidget* notes, QLabel* categories_label, QWidget* categories_edit,
                             QWidget* categories_button, QPushButton* repeat, QPushButton* alarm,
                             QPushButton* ok, QPushButton* cancel) {
  grid->addWidget(notes_label, row, 0, Qt::AlignTop | Qt::AlignRight);
  grid->addWidget(notes, row, 1);
  grid->addWidget(categories_label, row + 1, 0);
  auto* categories = new QHBoxLayout;
  categories->addWidget(categories_edit, 1);
  categories->addWidget(categories_button);
  grid->addLayout(categories, row + 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(repeat);
  buttons->addWidget(alarm);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);
}
