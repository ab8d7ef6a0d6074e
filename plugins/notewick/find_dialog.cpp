// The Find dialog's controls.
#include "plugins/notewick/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds the controls, lays them out on a grid and wires them to one another. A click on the find
// button or Return in the text ends in the same callback, while the accessors read the controls'
// state at the moment they are called. Nothing is stored besides the controls, so text and options
// last as long as the dialog object, also while it is closed.
TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FindDialog1");
  setWindowTitle("Find");
  setModal(false);
  auto* label = new QLabel("Fi&nd what:", this);
  edtFind = new QLineEdit(this);
  edtFind->setObjectName("edtFind");
  label->setBuddy(edtFind);
  cbWholeWord = new QCheckBox("Match &whole word only", this);
  cbMatchCase = new QCheckBox("Match &case", this);
  auto* direction = new QGroupBox("Direction", this);
  // Both buttons have the group box as parent, which makes them exclude each other.
  rbUp = new QRadioButton("&Up", direction);
  rbDown = new QRadioButton("&Down", direction);
  rbDown->setChecked(true);
  auto* directions = new QHBoxLayout(direction);
  directions->addWidget(rbUp);
  directions->addWidget(rbDown);
  btnFindNext = new QPushButton("&Find Next", this);
  btnFindNext->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(edtFind, 0, 1, 1, 2);
  auto* checks = new QVBoxLayout;
  checks->addWidget(cbWholeWord);
  checks->addWidget(cbMatchCase);
  grid->addLayout(checks, 1, 0, 1, 2);
  grid->addWidget(direction, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnFindNext);
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 3, 2, 1);

  const auto find = [this] {
    // Looked up at each search, so OnFind may be set after construction; while it is empty nothing
    // happens.
    if (OnFind) OnFind();
  };
  connect(btnFindNext, &QPushButton::clicked, this, find);
  connect(edtFind, &QLineEdit::returnPressed, this, find);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
  const auto enable = [this] { btnFindNext->setEnabled(!edtFind->text().isEmpty()); };
  connect(edtFind, &QLineEdit::textChanged, this, enable);
  // The text starts out empty and no textChanged has come yet, so the first state must be set by
  // hand.
  enable();
}

std::string TFindDialog::FindText() const { return edtFind->text().toStdString(); }

void TFindDialog::SetFindText(const std::string& text) {
  edtFind->setText(QString::fromStdString(text));
}

TSearchOptions TFindDialog::Options() const {
  TSearchOptions options;
  // One button is enough: with Down unchecked, the search goes up.
  options.Down = rbDown->isChecked();
  options.WholeWord = cbWholeWord->isChecked();
  options.MatchCase = cbMatchCase->isChecked();
  return options;
}
