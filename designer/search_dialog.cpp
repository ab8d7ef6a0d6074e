// The Find and Replace dialog.
#include "designer/search_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds one dialog that serves both finding and replacing, and passes each command on through
// callbacks without searching itself. ShowFor picks the mode and shows or hides the controls that
// belong to it. A click reads the fields through Options() and Replacement() at that moment and
// calls the matching callback, if one is set. UpdateButtons follows the search text and keeps the
// commands disabled while it is empty. Cancel only hides the dialog, so its fields keep their
// contents for the next ShowFor.
TfrmSearch::TfrmSearch(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSearch"));
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* fields = new QGridLayout;
  auto* find_label = new QLabel(tr("Fi&nd what:"), this);
  edtFind = new QLineEdit(this);
  edtFind->setObjectName(QStringLiteral("edtFind"));
  find_label->setBuddy(edtFind);
  fields->addWidget(find_label, 0, 0);
  fields->addWidget(edtFind, 0, 1);
  replace_label_ = new QLabel(tr("Re&place with:"), this);
  edtReplace = new QLineEdit(this);
  edtReplace->setObjectName(QStringLiteral("edtReplace"));
  replace_label_->setBuddy(edtReplace);
  fields->addWidget(replace_label_, 1, 0);
  fields->addWidget(edtReplace, 1, 1);
  left->addLayout(fields);

  auto* options = new QHBoxLayout;
  auto* checks = new QVBoxLayout;
  chkWholeWord = new QCheckBox(tr("Match &whole word only"), this);
  chkMatchCase = new QCheckBox(tr("Match &case"), this);
  checks->addWidget(chkWholeWord);
  checks->addWidget(chkMatchCase);
  options->addLayout(checks);
  auto* direction = new QGroupBox(tr("Direction"), this);
  direction_ = direction;
  auto* direction_layout = new QHBoxLayout(direction);
  rbUp = new QRadioButton(tr("&Up"), direction);
  rbDown = new QRadioButton(tr("&Down"), direction);
  // The two buttons share a parent, which makes them exclusive, so one of them is checked from
  // here on.
  rbDown->setChecked(true);
  direction_layout->addWidget(rbUp);
  direction_layout->addWidget(rbDown);
  options->addWidget(direction);
  left->addLayout(options);
  left->addStretch();
  layout->addLayout(left);

  auto* buttons = new QVBoxLayout;
  btnFindNext = new QPushButton(tr("&Find Next"), this);
  btnReplace = new QPushButton(tr("&Replace"), this);
  btnReplaceAll = new QPushButton(tr("Replace &All"), this);
  btnCancel = new QPushButton(tr("Cancel"), this);
  // Enter in a text field then runs Find Next.
  btnFindNext->setDefault(true);
  for (QPushButton* button : {btnFindNext, btnReplace, btnReplaceAll, btnCancel})
    buttons->addWidget(button);
  buttons->addStretch();
  layout->addLayout(buttons);

  connect(edtFind, &QLineEdit::textChanged, this, &TfrmSearch::UpdateButtons);
  connect(btnFindNext, &QPushButton::clicked, this, [this] {
    if (OnFindNext) OnFindNext(Options());
  });
  connect(btnReplace, &QPushButton::clicked, this, [this] {
    if (OnReplace) OnReplace(Options(), Replacement());
  });
  connect(btnReplaceAll, &QPushButton::clicked, this, [this] {
    if (OnReplaceAll) OnReplaceAll(Options(), Replacement());
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::hide);
  // textChanged hasn't fired for the empty field yet, so the buttons are disabled by hand once.
  UpdateButtons();
}

// May be called while the dialog is already open: it switches the mode in place and brings the
// window to the front.
void TfrmSearch::ShowFor(bool replace, const QString& text) {
  replace_ = replace;
  setWindowTitle(replace ? tr("Replace") : tr("Find"));
  replace_label_->setVisible(replace);
  edtReplace->setVisible(replace);
  btnReplace->setVisible(replace);
  btnReplaceAll->setVisible(replace);
  direction_->setVisible(!replace);
  // With nothing to propose, the previous search text stays; selecting it lets typing replace it.
  if (!text.isEmpty()) edtFind->setText(text);
  edtFind->selectAll();
  // Comes after the visibility changes, so the size fits the controls of this mode.
  adjustSize();
  show();
  raise();
  activateWindow();
  edtFind->setFocus();
}

TSearchOptions TfrmSearch::Options() const {
  TSearchOptions options;
  options.Text = edtFind->text();
  options.MatchCase = chkMatchCase->isChecked();
  options.WholeWord = chkWholeWord->isChecked();
  // Up may still be checked from an earlier find while the direction box is hidden, so replacing
  // ignores it and goes forward.
  options.Backward = !replace_ && rbUp->isChecked();
  return options;
}

QString TfrmSearch::Replacement() const { return edtReplace->text(); }

void TfrmSearch::UpdateButtons() {
  const bool any = !edtFind->text().isEmpty();
  // Cancel is left out so that it works with an empty field too.
  for (QPushButton* button : {btnFindNext, btnReplace, btnReplaceAll}) button->setEnabled(any);
}
