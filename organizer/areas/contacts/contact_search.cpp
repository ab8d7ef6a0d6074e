// The contact search dialog.
#include "organizer/areas/contacts/contact_search.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "organizer/areas/contacts/contact_find.h"
#include "organizer/areas/contacts/contacts_show_all.h"
#include "organizer/areas/contacts/sgrep.h"
#include "organizer/controls/contacts_table.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"

namespace {

// The descriptions are aligned with blanks, so the text needs a font of fixed width. The
// constructor also measures these lines to size the box.
const char kRules[] =
    "abc        the letters a, b, c in a row\n"
    "\"a b\"      the text between the quotes\n"
    "?          any one character\n"
    "*          any number of any characters\n"
    "[abc]      one of a, b, c; [a-z] a range; [-abc] none of them\n"
    "%n %a %x   one digit, letter, letter or digit\n"
    "%w         one blank or control character\n"
    "%N %A %X   any number of digits, letters, letters or digits\n"
    "{2}x       exactly two x; {2:}x at least two; {1:3}x one to three\n"
    "a|b        a or b\n"
    "a&b        a and then b\n"
    "( )        makes one element: (ab)|c\n"
    "@0 @-1     only at the start / only at the end of a field\n"
    "\\n \\t \\x41  line feed, tab, a character by its code\n"
    "\n"
    "Every text field of a contact is searched. Without \"Case sensitive\"\n"
    "the pattern and the fields are compared in capitals.";

}  // namespace

TfrmContactSearch::TfrmContactSearch(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Search");
  lblSearch = new QLabel("Search Pattern:", this);
  txtSearch = new QLineEdit(this);
  txtSearch->setObjectName("txtSearch");
  AttachEditPopup(txtSearch);
  lblSearch->setBuddy(txtSearch);
  chkCase = new QCheckBox("Case sensitive", this);
  btnFind = new QPushButton("Find", this);
  // Enter in the pattern field presses Find. The other buttons have autoDefault switched off, as a
  // dialog would otherwise make them the default while they have the focus.
  btnFind->setDefault(true);
  btnClose = new QPushButton("Close", this);
  btnClose->setAutoDefault(false);
  btnRules = new QPushButton("Show Rules", this);
  btnRules->setAutoDefault(false);
  memRules = new QPlainTextEdit(this);
  memRules->setReadOnly(true);
  QFont fixed("Courier New");
  fixed.setStyleHint(QFont::TypeWriter);
  memRules->setFont(fixed);
  memRules->setPlainText(kRules);
  memRules->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Wrapping is off, so the box is made as wide as the longest line in the chosen font, with some
  // room to spare; its height of 20 lines holds the 17 of kRules.
  int widest = 0;
  for (const QString& line : QString(kRules).split('\n'))
    widest = std::max(widest, memRules->fontMetrics().horizontalAdvance(line));
  memRules->setFixedSize(widest + 48, memRules->fontMetrics().lineSpacing() * 20 + 12);
  txtSearch->setMinimumWidth(260);

  auto* grid = new QGridLayout;
  grid->addWidget(lblSearch, 0, 0);
  grid->addWidget(txtSearch, 0, 1);
  grid->addWidget(btnFind, 0, 2);
  grid->addWidget(chkCase, 1, 1);
  grid->addWidget(btnClose, 1, 2);
  grid->addWidget(btnRules, 2, 2);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  // Ties the window to the layout's size hint: it grows and shrinks as the rules are shown or
  // hidden, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(grid);
  layout->addWidget(memRules);
  setMinimumWidth(480);

  connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnRules, &QPushButton::clicked, this, [this] { ToggleRules(); });
  connect(txtSearch, &QLineEdit::textChanged, this, [this] { txtSearchChange(); });
  // Must come last, since it uses the edit field, the check box, the rules box and its button.
  FormCreate();
}

void TfrmContactSearch::FormCreate() {
  // ToggleRules flips the flag, so starting from true leaves the rules hidden, with the button's
  // caption and icon set in the same step.
  RulesShown = true;
  ToggleRules();
  const TIniFile ini(Globals.SettingsFile);
  txtSearch->setText(QString::fromStdString(ini.ReadString(UserSectionName("Settings"), "ContactsSearchString", "")));
  chkCase->setChecked(ini.ReadBool(UserSectionName("Settings"), "ContactsSearchCaseSensitive", false));
  // Set explicitly because setText emits textChanged only when the text really changes; an empty
  // stored pattern would not trigger txtSearchChange.
  NewSearch = true;
}

void TfrmContactSearch::FormShow() {
  // The window with the contact cards is preferred as the owner to centre over; the parent serves
  // when it does not exist.
  CentreOverOwner(*this, frmContactsShowAll ? static_cast<QWidget*>(frmContactsShowAll) : parentWidget());
}

void TfrmContactSearch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Stores the pattern as typed, before any upper-casing, and the check box, under the keys that
// FormCreate reads.
void TfrmContactSearch::FormCloseQuery() {
  TIniFile ini(Globals.SettingsFile);
  ini.WriteString(UserSectionName("Settings"), "ContactsSearchString", txtSearch->text().toStdString());
  ini.WriteBool(UserSectionName("Settings"), "ContactsSearchCaseSensitive", chkCase->isChecked());
}

// Find does not close the dialog, so the pattern is stored once on closing and not after each
// search.
void TfrmContactSearch::done(int result) {
  FormCloseQuery();
  QDialog::done(result);
}

void TfrmContactSearch::ToggleRules() {
  RulesShown = !RulesShown;
  memRules->setVisible(RulesShown);
  btnRules->setText(RulesShown ? "Hide Rules" : "Show Rules");
  btnRules->setIcon(style()->standardIcon(RulesShown ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
  adjustSize();
}

// After an edit the selected card itself is searched again, since it may match the new pattern.
void TfrmContactSearch::txtSearchChange() { NewSearch = true; }

void TfrmContactSearch::SearchError(const std::string& message) {
  MessageDlg(message, TMsgDlgType::mtError, mbOK, this);
}

void TfrmContactSearch::btnFindClick() {
  std::string pattern = txtSearch->text().toStdString();
  const bool case_sensitive = chkCase->isChecked();
  if (!case_sensitive) pattern = SearchUpperCase(pattern);
  // Nothing has been changed up to here, so the user can simply type on; the focus goes back to
  // the field for that.
  if (pattern.empty()) {
    MessageDlg("Please enter a search pattern", TMsgDlgType::mtError, mbOK, this);
    txtSearch->setFocus();
    return;
  }
  // Without the window of contact cards the table is null and hints stays empty. The search then
  // returns -1 and the function leaves before it uses table below.
  TKWContactsTable* table = frmContactsShowAll ? frmContactsShowAll->rbContacts2 : nullptr;
  std::vector<std::string> hints;
  int start = 0;
  if (table) {
    const TKWContactsTableItems& cards = table->Items();
    // One hint for each card in card order, so an index into hints is also the index of the card.
    for (int i = 0; i < cards.GetCount(); ++i) hints.push_back(cards.GetItem(i)->Hint());
    // The search goes on from the selection, not from a stored position, so selecting another card
    // moves it. With card 4 selected, a new search starts at 4 and a repeated one at 5, as card 4
    // would otherwise be found for ever. With no selection it starts at 0.
    if (const TKWContactsTableItem* selected = table->Selected())
      start = selected->Index() + (NewSearch ? 0 : 1);
  }
  TSGrep matcher;
  matcher.SetPattern(pattern);
  matcher.SetOnError([this](TSGrep&, const std::string& message) { SearchError(message); });
  matcher.SetStart(0);
  int found = -1;
  {
    // The inner block ends the use of the table before a message box can open.
    TTableUse contacts(dbMod->tblContacts);
    found = FindMatchingContact(matcher, *contacts, hints, start, case_sensitive);
  }
  // The search does not wrap round to the first card. NewSearch keeps its value, so pressing Find
  // again after a continued search looks only behind the selected card once more.
  if (found == -1) {
    MessageDlg("No more matching records", TMsgDlgType::mtInformation, mbOK, this);
    return;
  }
  // A found index proves that hints was filled, and so that table is not null. The card becomes
  // the selection from which the next Find continues.
  table->SetSelected(table->Items().GetItem(found));
  NewSearch = false;
}
