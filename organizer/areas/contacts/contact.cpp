// The contacts area's page and commands.
#include "organizer/areas/contacts/contact.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "organizer/areas/contacts/contact_dial.h"
#include "organizer/areas/contacts/contact_filter.h"
#include "organizer/areas/contacts/contact_image.h"
#include "organizer/areas/contacts/contact_images.h"
#include "organizer/areas/contacts/contacts_edit.h"
#include "organizer/areas/contacts/contacts_show_all.h"
#include "organizer/controls/alpha_tabs.h"
#include "organizer/controls/contacts_table.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/contacts_page.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_glyph.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_watch.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/string_list.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/hyperlink_label.h"

namespace {

// Fills the contacts page with the cards of one letter and the details of a chosen contact, and
// carries out the contact commands. InstallContactsArea hands these routines to the shell through
// AreaLinks and CommandTargets. The widgets sit in ContactsPage and may be null, while the user
// and the sort order come from Globals. Cards keep the contact ID as text in their hint, which is
// how a selection is turned back into an ID. Changes to the filter, the sort order or the contacts
// lead back to LoadContactsForLetter, which rebuilds the cards.
TContactsPage& Page() { return ContactsPage; }

TContactNames NamesOf(TDataSet& row) {
  return {row.FieldByName("FirstName").AsString(), row.FieldByName("LastName").AsString(),
          row.FieldByName("CompanyName").AsString()};
}

void SetLink(THyperlinkLabel* link, const std::string& caption, const std::string& url) {
  if (!link) return;
  link->SetCaption(caption);
  link->SetURL(url);
}

void SetText(QLabel* label, const std::string& text) {
  if (label) label->setText(QString::fromStdString(text));
}

// The hint holds the ID as text: "17" gives 17. An empty or non-numeric hint makes stoi throw and
// gives -1, the same as no selection.
int SelectedCardID(const TKWContactsTable* table) {
  const TKWContactsTableItem* card = table ? table->Selected() : nullptr;
  if (!card) return -1;
  try {
    return std::stoi(card->Hint());
  } catch (const std::exception&) {
    return -1;
  }
}

// The tables the page shows, as it last read them.
TTableWatch& PageWatch() {
  // Built on first use, which keeps dbMod out of static initialisation.
  static TTableWatch watch([] { return std::vector<TQvoTable*>{&dbMod->tblContacts, &dbMod->tblCategoriesLookup, &dbMod->tblImages}; });
  return watch;
}

// Selects the main card whose hint is the ID; false when there is none.
bool SelectMainCard(int contact_id) {
  TKWContactsTable* table = Page().rbContacts1;
  if (!table) return false;
  const std::string hint = std::to_string(contact_id);
  for (int i = 0; i < table->Items().GetCount(); ++i) {
    TKWContactsTableItem* card = table->Items().GetItem(i);
    if (card->Hint() == hint) {
      table->SetSelected(card);
      return true;
    }
  }
  return false;
}

}  // namespace

void InstallContactsArea() {
  AreaLinks.LoadContactsForLetter = LoadContactsForLetter;
  AreaLinks.RefreshChangedContacts = [] {
    // The order matters: the watch reads dbMod, so it is asked only once the data module and the
    // card table are known to exist.
    if (!dbMod || !Page().rbContacts1 || !PageWatch().Changed()) return;
    // The card chosen before stays chosen when it is still listed.
    const TKWContactsTableItem* card = Page().rbContacts1->Selected();
    // The ID is taken out before the reload, because that clears the cards and the card pointer
    // would no longer be valid.
    const int chosen = card ? std::atoi(card->Hint().c_str()) : -1;
    LoadContactsForLetter(CurrentContactLetter());
    if (chosen != -1) SelectMainCard(chosen);
  };
  AreaLinks.ShowContactDetails = ShowContactDetails;
  AreaLinks.ClearContactDetails = ClearContactDetails;
  AreaLinks.ShowContactSortOrder = ShowContactSortOrder;
  AreaLinks.ContactHasImage = [] {
    const int id = SelectedContactID();
    return id != -1 && ContactHasImage(id);
  };
  AreaLinks.LoadContactImage = [] {
    const int id = SelectedContactID();
    if (id != -1) LoadContactImage(id);
  };
  AreaLinks.ShowContactImage = ShowContactImage;
  AreaLinks.ShowPhoneDialer = ShowPhoneDialer;
  AreaLinks.ShowContactFilter = ShowContactFilter;
  CommandTargets.NewContact = NewContact;
  CommandTargets.EditContact = EditContact;
  CommandTargets.DeleteContact = DeleteContact;
  CommandTargets.SelectedContactID = SelectedContactID;
  CommandTargets.ShowAllContacts = ShowAllContacts;
}

int CurrentContactLetter() {
  // Tab 1 is letter 0, "A". Tab 0 gives -1, which LoadContactsForLetter turns into "A" as well.
  return Page().alphaTabsRight ? Page().alphaTabsRight->TabIndex() - 1 : 0;
}

void LoadContactsForLetter(int letter) {
  // Letters run from 0 to 25, so 2 selects "C"; anything outside falls back to "A".
  if (letter < 0 || letter > 25) letter = 0;
  const char key = static_cast<char>('A' + letter);
  SetText(Page().lblContactFirstcharLeft, std::string(1, key));
  SetText(Page().lblContactFirstcharRight, std::string(1, key));
  // While the page is still being created only the two letter labels are set, and no data is read.
  if (Page().Creating && Page().Creating()) return;
  TKWContactsTable* table = Page().rbContacts1;
  if (!table) return;

  TWaitCursor wait;
  // The tables are marked as seen before they are read, so a change that lands during the load
  // still counts as new.
  PageWatch().Seen();
  ClearContactDetails();
  TQvoQuery& headers = dbMod->qryLoadContactHeaders;
  headers.Close();
  headers.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  const TContactFilter filter = ReadContactFilter();
  // A filter that is on but names no category must not restrict by category, or the list would be
  // empty.
  const bool by_category = filter.Filtered && !filter.Categories.empty();
  // Opened before the cards are filled, because the category test below is made for row after row.
  if (by_category) OpenCategoryFilterQuery(kContactEntityType, filter.Categories);
  struct CloseGeneric {
    // Closes the query on every way out from here, also when filling the cards throws.
    ~CloseGeneric() { dbMod->qryGeneric.Close(); }
  } close_generic;
  const int mode = Globals.ContactsSortOrder;
  TTableUse rows(headers);
  FillContactCards(*table, *rows, mode, false, [&](TDataSet& row, const TContactCardRow& card) {
    // The category lookup is made only when its query was opened. The letter is taken from the
    // caption of the current sort order, so one contact can be listed under different letters in
    // different modes.
    return ContactPassesFilter(filter, row.FieldByName("Business").AsBoolean(),
                               by_category && CategoryFilterContains(card.ID)) &&
           ContactKeyLetter(ContactCardCaption(mode, card.Names)) == key;
  });
}

// Rebuilds the cards from rows, which the caller keeps open for the whole call. The card data is
// read before take is asked, so take can judge by the names as well as by the row. An empty take
// accepts every row.
void FillContactCards(TKWContactsTable& table, TDataSet& rows, int mode, bool all_contacts_window,
                      const std::function<bool(TDataSet& row, const TContactCardRow& card)>& take) {
  TKWContactsTableItems& cards = table.Items();
  cards.BeginUpdate();
  struct EndUpdate {
    TKWContactsTableItems& cards;
    // Ends the update also when reading a field throws, so the table is not left in its updating
    // state.
    ~EndUpdate() { cards.EndUpdate(); }
  } end_update{cards};
  cards.Clear();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TContactCardRow card;
    card.ID = rows.FieldByName("ID").AsInteger();
    card.Names = NamesOf(rows);
    card.JobPosition = rows.FieldByName("Job_Position").AsString();
    card.Phone1 = rows.FieldByName("Phone1").AsString();
    card.Phone2 = rows.FieldByName("Phone2").AsString();
    card.EMail1 = rows.FieldByName("EMail1").AsString();
    if (!take || take(rows, card)) FillContactCard(*cards.Add(std::string()), mode, card, all_contacts_window);
  }
  // Sorted while the update is still held, since it ends only when the function returns. The
  // repaint requested next is merely scheduled, so it comes after that.
  cards.Sort();
  table.viewport()->update();
}

void ShowContactSortOrder() {
  ClearContactDetails();
  const int mode = Globals.ContactsSortOrder;
  // Empty names are enough here: only the two headers are used, and the detail lines have just
  // been cleared.
  const TContactDetailLines lines = ContactDetailLines(mode, {});
  SetText(Page().lblContactSortOrder, ContactSortLabel(mode));
  SetText(Page().lblContactDetailsHeader1, lines.Header1);
  SetText(Page().lblContactDetailsHeader2, lines.Header2);
}

int SelectedContactID() {
  // While the window with all contacts is open, its selection counts and not the one on the page
  // behind it.
  if (frmContactsShowAll) return frmContactsShowAll->GetSelectedContactRecordID();
  return SelectedCardID(Page().rbContacts1);
}

void ClearContactDetails() {
  TContactsPage& page = Page();
  SetText(page.lblContactDetailsDetail1, "");
  SetText(page.lblContactDetailsDetail2, "");
  for (THyperlinkLabel* link : {page.lblContactDetailsEmail1, page.lblContactDetailsEmail2,
                                page.lblContactDetailsWeb1, page.lblContactDetailsPhone1})
    SetLink(link, "", "");
  if (page.memContactDetailsNotes) page.memContactDetailsNotes->clear();
  if (page.imgContactDetailsImage) page.imgContactDetailsImage->clear();
  if (page.pnlContactDetailsImage) page.pnlContactDetailsImage->hide();
}

void ShowContactDetails(int contact_id) {
  // Clearing first means that a contact that is not found leaves empty details and not those of
  // the contact shown before.
  ClearContactDetails();
  TQvoQuery& details = dbMod->qryLoadContactDetails;
  details.Close();
  details.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  details.ParamByName("parm2").SetAsInteger(contact_id);
  TTableUse row(details);
  if (row->IsEmpty()) return;
  TContactsPage& page = Page();
  // The clearing above hid the picture panel, so it is shown again only when pictures are wanted
  // and this contact has one.
  if (Globals.ContactsShowImage && ContactHasImage(contact_id)) {
    if (page.pnlContactDetailsImage) page.pnlContactDetailsImage->show();
    LoadContactImage(contact_id);
  }
  const std::string mail1 = Trim(row->FieldByName("EMail1").AsString());
  const std::string mail2 = Trim(row->FieldByName("EMail2").AsString());
  const std::string web = Trim(row->FieldByName("Web1").AsString());
  const std::string phone = Trim(row->FieldByName("Phone1").AsString());
  SetLink(page.lblContactDetailsEmail1, mail1, ContactMailURL(mail1));
  SetLink(page.lblContactDetailsEmail2, mail2, ContactMailURL(mail2));
  SetLink(page.lblContactDetailsWeb1, web, ContactWebURL(web));
  // The phone link carries the bare number as its URL, while mail and web addresses go through a
  // function that builds theirs.
  SetLink(page.lblContactDetailsPhone1, phone, phone);
  if (page.memContactDetailsNotes)
    page.memContactDetailsNotes->setPlainText(
        QString::fromStdString(row->FieldByName("Notes").AsString()));
  const TContactDetailLines lines = ContactDetailLines(Globals.ContactsSortOrder, NamesOf(*row));
  SetText(page.lblContactDetailsDetail1, lines.Detail1);
  SetText(page.lblContactDetailsDetail2, lines.Detail2);
}

void LoadContactImage(int contact_id) {
  if (!Page().imgContactDetailsImage) return;
  const QImage picture = ReadContactImage(contact_id);
  // An unreadable or absent picture empties the label, so that the previous one does not stay.
  if (picture.isNull())
    Page().imgContactDetailsImage->clear();
  else
    Page().imgContactDetailsImage->setPixmap(QPixmap::fromImage(picture));
}

void ShowContactImage() {
  QLabel* shown = Page().imgContactDetailsImage;
  // Without a picture on the page there is nothing to enlarge, and no dialog opens. Otherwise the
  // dialog gets the picture already shown, without another read from the database.
  if (!shown || shown->pixmap().isNull()) return;
  TfrmContactImage dialog(Globals.MainWindowHandle);
  dialog.SetPicture(shown->pixmap().toImage());
  dialog.exec();
}

void ShowContactFilterState() {
  if (Page().btnContactFilter) SetFilterButtonGlyph(*Page().btnContactFilter, dbMod->tblContactFilter);
}

void ShowContactFilter() {
  TfrmContactFilter dialog(Globals.MainWindowHandle);
  const int result = dialog.exec();
  // Handles waiting events, such as the repaint of the area the dialog covered, before the reload
  // starts.
  QCoreApplication::processEvents();
  if (result != QDialog::Accepted) return;
  ShowContactFilterState();
  LoadContactsForLetter(CurrentContactLetter());
}

// Returns whether the filter is on. The three references are written whenever the user has a row,
// even if the filter is off, and stay untouched without one, so the caller must initialise them.
bool GetContactFilter(bool& business_only, bool& private_only, std::string& categories) {
  TTableUse filters(dbMod->tblContactFilter);
  if (!filters.Find("ResourceID", Variant(Globals.ResourceID))) return false;
  business_only = filters->FieldByName("BusinessOnly").AsBoolean();
  private_only = filters->FieldByName("PrivateOnly").AsBoolean();
  categories = filters->FieldByName("Categories").AsString();
  return filters->FieldByName("Filtered").AsBoolean();
}

TContactFilter ReadContactFilter() {
  TContactFilter filter;
  filter.Filtered = GetContactFilter(filter.BusinessOnly, filter.PrivateOnly, filter.Categories);
  return filter;
}

std::string ContactFullName(int contact_id) {
  TTableUse contacts(dbMod->tblContacts);
  // A contact of another user is treated like a missing one and gives an empty name.
  if (!contacts.Find("ID", Variant(contact_id)) ||
      contacts->FieldByName("ResourceID").AsInteger() != Globals.ResourceID)
    return std::string();
  return contacts->FieldByName("FirstName").AsString() + " " +
         contacts->FieldByName("LastName").AsString();
}

void DeleteContact() {
  const int id = SelectedContactID();
  if (id == -1) return;
  // Taken before the question is asked, so that the delete can tell whether the row changed while
  // the user was deciding.
  const TRowSnapshot shown(dbMod->tblContacts, id, kContactEntityType);
  if (MessageDlg(ContactFullName(id) + "\n\nDelete this contact?", TMsgDlgType::mtConfirmation,
                 mbOK | mbCancel) != mrOk)
    return;
  TWaitCursor wait;
  // The category links and the picture go within the same guarded step, before the row their ID
  // refers to.
  DeleteLoadedRow(shown, [id] {
    DeleteRecordCategories(kContactEntityType, id);
    DeleteContactImage(id);
    TTableUse contacts(dbMod->tblContacts);
    if (contacts.Find("ID", Variant(id))) contacts->Delete();
  });
  LoadContactsForLetter(CurrentContactLetter());
}

void ShowAllContacts() {
  TfrmContactsShowAll dialog(Globals.MainWindowHandle);
  // From here on SelectedContactID answers for this window, so commands given inside it act on its
  // selection.
  frmContactsShowAll = &dialog;
  struct ClearReference {
    // Covers cancelling and exceptions: the pointer refers to a local dialog and must not outlive
    // it.
    ~ClearReference() { frmContactsShowAll = nullptr; }
  } clear_reference;
  dialog.DisplayAllContacts();
  if (dialog.exec() != QDialog::Accepted) return;
  const int id = dialog.SelectedID;
  const std::string caption = dialog.SelectedCaption;
  const int mode = dialog.SelectedSortMode;
  // Cleared before the page is updated, so that SelectedContactID refers to the main cards again
  // while the dialog object still exists.
  frmContactsShowAll = nullptr;
  SelectShowAllContact(id, caption, mode);
}

void SelectShowAllContact(int selected_id, const std::string& selected_caption,
                          int selected_sort_mode) {
  // Must be set before any cards are loaded, as their captions, and with them their letters,
  // depend on it.
  Globals.ContactsSortOrder = selected_sort_mode;
  ShowContactSortOrder();
  // Turning to another letter reloads the cards through the tab's change event; on the same
  // letter the cards are reloaded here, so that they follow the new sort order.
  const int tab = ShowAllLetterTab(selected_caption);
  if (Page().alphaTabsRight && Page().alphaTabsRight->TabIndex() != tab)
    Page().alphaTabsRight->SetTabIndex(tab);
  else
    LoadContactsForLetter(tab - 1);
  if (SelectMainCard(selected_id)) return;
  // The filter hides the contact: switch it off.
  {
    // The block ends the use of the filter table before the reload reads it again.
    TTableUse filters(dbMod->tblContactFilter);
    if (filters.Find("ResourceID", Variant(Globals.ResourceID))) {
      filters->Edit();
      // Only the switch is turned off; the stored categories and the other choices remain for the
      // next time the filter is used.
      filters->FieldByName("Filtered").SetAsBoolean(false);
      filters->Post();
    }
  }
  ShowContactFilterState();
  LoadContactsForLetter(CurrentContactLetter());
  // If the contact is still not among the cards, for instance because it was deleted meanwhile,
  // nothing is selected.
  SelectMainCard(selected_id);
}
