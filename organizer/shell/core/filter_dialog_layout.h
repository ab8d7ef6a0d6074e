// The shape the areas' filter dialogs share: the "display all" check box on top, a framed panel
// "Panel1" with one line per filter field, and OK and Cancel at the bottom right.
//
// A line's label stands right-aligned beside its fields, which are packed to the left; a line
// may instead let its first field take the spare width (a categories edit, a list), or put its
// label on a row of its own above the fields.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "organizer/shell/core/dialog_buttons.h"

struct TFilterLine {
  QLabel* label;
  std::vector<QWidget*> fields;
  bool fill = false;         // the first field takes the spare width
  bool label_above = false;  // the label on its own row above the fields
};

// The categories line: the edit takes the width, its button beside it.
inline TFilterLine CategoriesLine(QLabel* label, QWidget* edit, QWidget* button,
                                  bool label_above = false) {
  return {label, {edit, button}, true, label_above};
}

// The framed panel "Panel1" that holds a filter dialog's fields.
inline QFrame* NewFilterPanel(QDialog& dialog) {
  auto* panel = new QFrame(&dialog);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  return panel;
}

inline void LayOutFilterDialog(QDialog& dialog, QCheckBox* display_all, QWidget* panel,
                               const std::vector<TFilterLine>& lines, QPushButton* ok,
                               QPushButton* cancel) {
  auto* grid = new QGridLayout(panel);
  int at = 0;
  for (const TFilterLine& line : lines) {
    auto* box = new QHBoxLayout;
    for (QWidget* field : line.fields) box->addWidget(field, line.fill && field == line.fields.front() ? 1 : 0);
    if (!line.fill) box->addStretch(1);
    if (line.label_above) {
      grid->addWidget(line.label, at++, 0, 1, 2);
      grid->addLayout(box, at++, 0, 1, 2);
      continue;
    }
    line.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(line.label, at, 0);
    grid->addLayout(box, at++, 1);
  }
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(display_all);
  layout->addWidget(panel);
  layout->addStretch(1);
  layout->addLayout(buttons);
}
