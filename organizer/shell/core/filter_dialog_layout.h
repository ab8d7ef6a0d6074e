// The shape the areas' filter dialogs share: the "display all" check box on top, a panel with
// one line per filter field (its label right-aligned, its fields packed to the left), the
// categories line last, and OK and Cancel at the bottom right.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

struct TFilterLine {
  QLabel* label;
  std::vector<QWidget*> fields;
};

inline void LayOutFilterDialog(QDialog& dialog, QCheckBox* display_all, QWidget* panel,
                               const std::vector<TFilterLine>& lines, QLabel* lblCategories,
                               QWidget* txtCategories, QWidget* btnCategories, QPushButton* ok,
                               QPushButton* cancel) {
  auto* grid = new QGridLayout(panel);
  int at = 0;
  for (const TFilterLine& line : lines) {
    line.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(line.label, at, 0);
    auto* box = new QHBoxLayout;
    for (QWidget* field : line.fields) box->addWidget(field);
    box->addStretch(1);
    grid->addLayout(box, at++, 1);
  }
  lblCategories->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(lblCategories, at, 0);
  auto* categories = new QHBoxLayout;
  categories->addWidget(txtCategories, 1);
  categories->addWidget(btnCategories);
  grid->addLayout(categories, at, 1);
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
