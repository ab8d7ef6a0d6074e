// The all-contacts window.
#include "organizer/areas/contacts/contacts_show_all.h"

#include <QAction>
#include <QActionGroup>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/areas/contacts/contact.h"
#include "organizer/areas/contacts/contact_dial.h"
#include "organizer/areas/contacts/contact_display.h"
#include "organizer/areas/contacts/contact_images.h"
#include "organizer/areas/contacts/contact_search.h"
#include "organizer/areas/contacts/contacts_edit.h"
#include "organizer/areas/contacts/window_place.h"
#include "organizer/controls/contacts_table.h"
#include "organizer/controls/ct_buttons_bar.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/ini_file.h"
#include "platform/gui/button_row.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"

// Shows the current user's contacts as cards in a window where one can be picked, edited, deleted,
// printed or phoned. DisplayAllContacts fills the cards; neither the constructor nor FormShow does
// so. SortMode is the shared state behind the card order, the header label and the ticked menu
// entry. A card's hint carries the contact's ID as text, which links a card to its row. Select and
// Close leaves the choice in SelectedID, SelectedCaption and SelectedSortMode for the caller, and
// done saves the window's place on the way out.
TfrmContactsShowAll* frmContactsShowAll = nullptr;

namespace {
// Both the window's place and the column width are kept under this name; renaming it would lose
// the users' stored settings.
const char kShowAllSection[] = "ContactShowAll";
}

// Builds the header, the cards with their button bar, the buttons and the context menu, then
// connects them. FormCreate comes last and sets the starting sort order.
TfrmContactsShowAll::TfrmContactsShowAll(QWidget* parent) : QDialog(parent) {
  setWindowTitle("All Contacts");
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  auto* header = new QWidget(this);
  header->setObjectName("pnlHeader");
  header->setAutoFillBackground(true);
  // The background is bound to the header's object name, so the two must change together. The
  // label rule reaches only labels inside the header.
  header->setStyleSheet("#pnlHeader { background: #404080; } QLabel { color: white; }");
  auto* title = new QLabel("All Contacts", header);
  QFont big = title->font();
  big.setBold(true);
  // Enlarges the font by 30 percent, so 10 points become 13.
  big.setPointSizeF(big.pointSizeF() * 1.3);
  title->setFont(big);
  lblSortOrder = new QLabel(header);
  lblSortOrder->setFont(big);
  // Measured after the font is set, because bold, larger letters need more room. The reserved
  // width keeps the header steady when a shorter label is shown.
  lblSortOrder->setMinimumWidth(lblSortOrder->fontMetrics().horizontalAdvance("COMPANY") + 4);
  lblSortOrder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblSortOrder->setToolTip("Sort order (right-click the cards to change it)");
  auto* head = new QHBoxLayout(header);
  head->setContentsMargins(8, 4, 8, 4);
  head->addWidget(title);
  head->addStretch(1);
  head->addWidget(lblSortOrder);

  rbContacts2 = new TKWContactsTable(this);
  rbContacts2->setObjectName("rbContacts2");
  rbContacts2->SetColumnWidth(200);
  rbContacts2->SetNoItemsText("No Contacts");
  rbContacts2->SetSorted(true);
  rbContacts2->SetReadOnly(true);
  // Makes Qt send customContextMenuRequested, which opens popupShowAll below; with the default
  // policy that signal would not come.
  rbContacts2->setContextMenuPolicy(Qt::CustomContextMenu);
  rbContactsBar = new TKWCTButtonsBar(this);
  rbContactsBar->setObjectName("rbContactsBar");
  rbContactsBar->SetBarAlignment(TKWCTBarAlignment::baHorizontal);
  rbContactsBar->SetContactsTable(rbContacts2);
  rbContactsBar->setFixedHeight(30);

  btnClose = new QPushButton("Close", this);
  btnSelectAndClose = new QPushButton("Select and Close", this);
  btnSearch = new QPushButton("Search", this);

  popupShowAll = new QMenu(this);
  mnuNew = popupShowAll->addAction("New");
  mnuEdit = popupShowAll->addAction("Edit");
  mnuDelete = popupShowAll->addAction("Delete");
  popupShowAll->addSeparator();
  mnuContactRefresh = popupShowAll->addAction("Refresh");
  mnuShowAllPrint = popupShowAll->addAction("Print...");
  mnuShowAllDial = popupShowAll->addAction("Phone Contact...");
  popupShowAll->addSeparator();
  mnuSort = popupShowAll->addMenu("Sort");
  // An action group is exclusive by default, so ticking one sort order unticks the others.
  auto* sorts = new QActionGroup(this);
  mnuSortLast = mnuSort->addAction("Last Name");
  mnuSortFirst = mnuSort->addAction("First Name");
  mnuSortCompany = mnuSort->addAction("Company Name");
  // Counts up along the list below, so the sort constants must be consecutive in the order last
  // name, first name, company. The lambda copies mode, so each action keeps its own value although
  // the counter moves on.
  int mode = kSortByLastName;
  for (QAction* sort : {mnuSortLast, mnuSortFirst, mnuSortCompany}) {
    sort->setCheckable(true);
    sorts->addAction(sort);
    connect(sort, &QAction::triggered, this, [this, mode] { mnuSortLastClick(mode); });
    ++mode;
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(header);
  layout->addWidget(rbContactsBar);
  layout->addWidget(rbContacts2, 1);
  QHBoxLayout* buttons = ButtonRow({btnSearch}, {btnSelectAndClose, btnClose}, btnSelectAndClose);
  buttons->setContentsMargins(8, 0, 8, 0);
  layout->addLayout(buttons);
  resize(640, 460);

  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSelectAndClose, &QPushButton::clicked, this, [this] { btnSelectAndCloseClick(); });
  connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
  connect(rbContacts2, &TKWContactsTable::OnChange, this, [this] { rbContacts2Change(); });
  connect(rbContacts2, &TKWContactsTable::OnDblClick, this, [this] { rbContacts2DblClick(); });
  connect(rbContacts2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Sets the entries for the selected card just before the menu appears. The position arrives
    // relative to the table and is turned into screen coordinates for the popup.
    popupShowAllPopup();
    popupShowAll->popup(rbContacts2->mapToGlobal(at));
  });
  connect(mnuNew, &QAction::triggered, this, [this] { mnuNewClick(); });
  connect(mnuEdit, &QAction::triggered, this, [this] { mnuEditClick(); });
  connect(mnuDelete, &QAction::triggered, this, [this] { mnuDeleteClick(); });
  connect(mnuContactRefresh, &QAction::triggered, this, [this] { mnuContactRefreshClick(); });
  connect(mnuShowAllPrint, &QAction::triggered, this, [this] { mnuShowAllPrintClick(); });
  connect(mnuShowAllDial, &QAction::triggered, this, [this] { mnuShowAllDialClick(); });
  FormCreate();
}

// Starts from the user's general sort order. Choosing another order in this window changes
// SortMode only, not the global setting.
void TfrmContactsShowAll::FormCreate() { SortMode = Globals.ContactsSortOrder; }

void TfrmContactsShowAll::FormShow() {
  RestoreWindowPlace(*this, kShowAllSection);
  const TIniFile ini(Globals.SettingsFile);
  // The present width is the fallback, so a user with no stored value gets the 200 set in the
  // constructor.
  rbContacts2->SetColumnWidth(ini.ReadInteger(UserSectionName(kShowAllSection), "ColWidth", rbContacts2->ColumnWidth()));
  DisplaySortOrder();
  // Nothing counts as chosen when the window appears; rbContacts2Change enables the button once a
  // card is selected.
  btnSelectAndClose->setEnabled(false);
}

void TfrmContactsShowAll::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmContactsShowAll::FormCloseQuery() {
  SaveWindowPlace(*this, kShowAllSection);
  TIniFile(Globals.SettingsFile).WriteInteger(UserSectionName(kShowAllSection), "ColWidth", rbContacts2->ColumnWidth());
}

// Accept, reject and the window's close button all end in done, so the settings are saved
// whichever way the window closes. Saving comes first, while the window is still on screen with
// its real size.
void TfrmContactsShowAll::done(int result) {
  FormCloseQuery();
  QDialog::done(result);
}

void TfrmContactsShowAll::DisplayAllContacts() {
  TWaitCursor wait;
  // The user's contacts through their index, not every user's.
  TIndexRange contacts(dbMod->tblContacts, "ByResource", {Variant(Globals.ResourceID)});
  FillContactCards(*rbContacts2, *contacts, SortMode, true, nullptr);
}

void TfrmContactsShowAll::DisplaySortOrder() {
  lblSortOrder->setText(QString::fromStdString(ContactSortLabel(SortMode)));
}

// Gives -1 when no card is selected or the hint does not start with a number that fits an int. A
// hint of "42" gives 42; an empty one makes std::stoi throw and gives -1.
int TfrmContactsShowAll::GetSelectedContactRecordID() const {
  const TKWContactsTableItem* card = rbContacts2->Selected();
  if (!card) return -1;
  try {
    return std::stoi(card->Hint());
  } catch (const std::exception&) {
    return -1;
  }
}

std::string TfrmContactsShowAll::SelectedPhone() const {
  const TKWContactsTableItem* card = rbContacts2->Selected();
  // The colon is part of the name the card stores the phone under; without it the lookup would not
  // match.
  return card ? card->SubItems().Values("Phone1:") : std::string();
}

void TfrmContactsShowAll::popupShowAllPopup() {
  const bool one = rbContacts2->Selected() != nullptr;
  mnuEdit->setEnabled(one);
  mnuDelete->setEnabled(one);
  // Phoning needs a number as well as a card, so a contact without one leaves this entry disabled.
  mnuShowAllDial->setEnabled(one && !SelectedPhone().empty());
  mnuSortLast->setChecked(SortMode == kSortByLastName);
  mnuSortFirst->setChecked(SortMode == kSortByFirstName);
  mnuSortCompany->setChecked(SortMode == kSortByCompany);
}

void TfrmContactsShowAll::rbContacts2Change() {
  btnSelectAndClose->setEnabled(rbContacts2->Selected() != nullptr);
}

void TfrmContactsShowAll::rbContacts2DblClick() {
  if (rbContacts2->Selected())
    mnuEditClick();
  else
    mnuNewClick();
}

void TfrmContactsShowAll::btnSelectAndCloseClick() {
  // A result of -1 closes the window as if cancelled, so the caller never gets an accepted window
  // without a contact. Past that test a card is certainly selected, and its caption can be read
  // without a null check.
  SelectedID = GetSelectedContactRecordID();
  if (SelectedID == -1) {
    reject();
    return;
  }
  SelectedCaption = rbContacts2->Selected()->Caption();
  // The caption's meaning depends on the order: sorted by company it is not the person's name, so
  // the mode goes along with it.
  SelectedSortMode = SortMode;
  accept();
}

void TfrmContactsShowAll::btnSearchClick() {
  // Belongs to the main window when there is one, otherwise to this window.
  TfrmContactSearch search(Globals.MainWindowHandle ? Globals.MainWindowHandle : this);
  search.exec();
}

void TfrmContactsShowAll::mnuNewClick() {
  NewContact();
  DisplayAllContacts();
}

void TfrmContactsShowAll::mnuEditClick() {
  // The ID is noted before the edit because the refill replaces the cards. EditContact takes no
  // argument and finds its contact through SelectedContactID.
  const int id = GetSelectedContactRecordID();
  EditContact();
  DisplayAllContacts();
  // Looks the contact up by ID and selects its card again. If it is no longer listed, or no card
  // was selected before, the loop ends without selecting one.
  for (int i = 0; i < rbContacts2->Items().GetCount(); ++i)
    if (rbContacts2->Items().GetItem(i)->Hint() == std::to_string(id)) {
      rbContacts2->SetSelected(rbContacts2->Items().GetItem(i));
      break;
    }
}

void TfrmContactsShowAll::mnuDeleteClick() {
  DeleteContact();
  // Refills the cards whatever DeleteContact did, so the window matches the table either way.
  DisplayAllContacts();
}

void TfrmContactsShowAll::mnuContactRefreshClick() { DisplayAllContacts(); }

void TfrmContactsShowAll::mnuShowAllPrintClick() {
  // The report command is a hook that may not be set, and calling it empty would fail. With no
  // card selected it receives -1 as the contact's ID.
  if (!CommandTargets.ShowReporting) {
    MessageDlg("\"Print\" is not available yet.", TMsgDlgType::mtInformation, mbOK, this);
    return;
  }
  CommandTargets.ShowReporting(kContactEntityType, GetSelectedContactRecordID());
}

void TfrmContactsShowAll::mnuShowAllDialClick() {
  const TKWContactsTableItem* card = rbContacts2->Selected();
  if (!card) return;
  // Sorted by company, the person's name is in the "Name:" entry; in the other orders the caption
  // is used. A contact with neither is announced to the dialer as "Unspecified".
  std::string name = SortMode == kSortByCompany ? card->SubItems().Values("Name:") : card->Caption();
  if (name.empty()) name = "Unspecified";
  ShowPhoneDialer(name, card->SubItems().Values("Phone1:"));
}

// Serves all three sort entries, each passing its own mode. SortMode must be set first, since the
// label and the refill both read it.
void TfrmContactsShowAll::mnuSortLastClick(int mode) {
  SortMode = mode;
  DisplaySortOrder();
  DisplayAllContacts();
}
