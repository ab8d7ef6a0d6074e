// Test support for the contacts area: an organizer database for user 7 with a contacts page
// of real widgets installed as ContactsPage (its right letter strip reloads the cards as the
// main window's does), and helpers that add contacts, category links and filter rows.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

#include "organizer/areas/contacts/contact.h"
#include "organizer/controls/alpha_tabs.h"
#include "organizer/controls/contacts_table.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/contacts_page.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "platform/gui/hyperlink_label.h"

namespace contacts_test {

// A contact row gets this user unless a test names another one, and the filter row is written for
// it alone.
constexpr int kUser = 7;

// The widgets of a contacts page, installed as ContactsPage for the page's life.
class TTestContactsPage {
 public:
  // Builds the strip in a fixed order: tab 1 is set while change events are disabled and before a
  // handler exists, so constructing the page loads no cards. The fixture opens it after the
  // database, which is declared earlier.
  TTestContactsPage() {
    host.resize(900, 500);
    rbContacts1 = new TKWContactsTable(&host);
    rbContacts1->setGeometry(300, 0, 600, 500);
    alphaTabsRight = new TAlphaTabs(&host);
    alphaTabsRight->SetEnabledOnTabChange(false);
    alphaTabsRight->SetTabIndex(1);
    alphaTabsRight->SetEnabledOnTabChange(true);
    // Tabs count from 1 and letters from 0, so tab 1 loads letter 0 and tab 3 loads letter 2.
    alphaTabsRight->OnTabChange = [](QObject*, int tab, bool&) { LoadContactsForLetter(tab - 1); };
    TContactsPage& p = ContactsPage;
    // Start from an empty page, so pointers left by an earlier page cannot linger in fields that
    // are not assigned below. This has to come before the assignments.
    p = TContactsPage();
    p.rbContacts1 = rbContacts1;
    p.alphaTabsRight = alphaTabsRight;
    QLabel** labels[] = {&p.lblContactFirstcharLeft, &p.lblContactFirstcharRight,
                         &p.lblContactSortOrder, &p.lblContactDetailsHeader1,
                         &p.lblContactDetailsHeader2, &p.lblContactDetailsDetail1,
                         &p.lblContactDetailsDetail2, &p.imgContactDetailsImage};
    // The parent host deletes these widgets; ContactsPage only borrows the pointers.
    for (QLabel** label : labels) *label = new QLabel(&host);
    THyperlinkLabel** links[] = {&p.lblContactDetailsEmail1, &p.lblContactDetailsEmail2,
                                 &p.lblContactDetailsWeb1, &p.lblContactDetailsPhone1};
    for (THyperlinkLabel** link : links) *link = new THyperlinkLabel(&host);
    p.memContactDetailsNotes = new QPlainTextEdit(&host);
    p.pnlContactDetailsImage = new QWidget(&host);
    p.btnContactFilter = new QToolButton(&host);
  }
  // The body runs before the member host is destroyed, so the global lets go of the widgets before
  // they are deleted.
  ~TTestContactsPage() { ContactsPage = TContactsPage(); }
  // A copy's destructor would clear ContactsPage while the first page was still in use.
  TTestContactsPage(const TTestContactsPage&) = delete;
  TTestContactsPage& operator=(const TTestContactsPage&) = delete;

  // The captions of the cards in display order.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < rbContacts1->Items().GetCount(); ++i)
      captions.push_back(rbContacts1->Items().GetItem(i)->Caption());
    return captions;
  }
  // Selects the card of the contact; false when it is not shown.
  bool Select(int id) {
    // Cards are found by their Hint, compared with the contact ID as decimal text: ID 12 matches
    // the hint "12". When no card matches, the earlier selection stays as it was.
    for (int i = 0; i < rbContacts1->Items().GetCount(); ++i)
      if (rbContacts1->Items().GetItem(i)->Hint() == std::to_string(id)) {
        rbContacts1->SetSelected(rbContacts1->Items().GetItem(i));
        return true;
      }
    return false;
  }
  std::string Text(QLabel* label) const { return label->text().toStdString(); }

  // Held by value and parent of all the page's widgets, so they live exactly as long as this
  // object.
  QWidget host;
  TKWContactsTable* rbContacts1;
  TAlphaTabs* alphaTabsRight;
};

// A contact's columns for AddContact.
struct TContactRow {
  const char* First = "";
  const char* Last = "";
  const char* Company = "";
  bool Business = false;
  const char* Phone1 = "";
  const char* EMail1 = "";
  // Set another user here to add a contact that does not belong to the fixture's user.
  int User = kUser;
  std::string Notes = "";
};

// An organizer database, the area's links installed, mode 1 and a contacts page.
class ContactsFixture : public testing::Test {
 protected:
  // The global links and targets are copied in the initializer list, before InstallContactsArea in
  // the body can change them, so the destructor can put the earlier ones back.
  ContactsFixture() : saved_links_(AreaLinks), saved_targets_(CommandTargets) {
    Globals.ContactsSortOrder = 1;
    Globals.ContactsShowImage = true;
    // The closing slash matters because DataDir is made by plain concatenation: a folder "/tmp/x"
    // gives "/tmp/x/" and then "/tmp/x/Data/".
    Globals.AppDir = database_.folder.Path() + "/";
    Globals.DataDir = Globals.AppDir + "Data/";
    InstallContactsArea();
  }
  ~ContactsFixture() override {
    AreaLinks = saved_links_;
    CommandTargets = saved_targets_;
  }

  TdbMod& Module() { return database_.module; }
  // Columns that TContactRow does not offer get fixed values here: FromOutlook is false,
  // KestrumUserID and IconIndex are -1. The result is whatever AddRow returns.
  int AddContact(const TContactRow& c) {
    return shell_test::AddRow(Module().tblContacts,
                              {{"ResourceID", Variant(c.User)}, {"FirstName", Variant(c.First)},
                               {"LastName", Variant(c.Last)}, {"CompanyName", Variant(c.Company)},
                               {"Business", Variant(c.Business)}, {"Phone1", Variant(c.Phone1)},
                               {"EMail1", Variant(c.EMail1)}, {"Notes", Variant(c.Notes)},
                               {"FromOutlook", Variant(false)},
                               {"KestrumUserID", Variant(-1)}, {"IconIndex", Variant(-1)}});
  }
  // A link is one lookup row that pairs the contact with a category for one user; call it once per
  // category.
  void LinkCategory(int contact, int category, int user = kUser) {
    shell_test::AddRow(Module().tblCategoriesLookup,
                       {{"EntityTypeID", Variant(3)}, {"ResourceID", Variant(user)},
                        {"EntityID", Variant(contact)}, {"CategoryID", Variant(category)}});
  }
  // Edits the user's filter row when there is one and appends it otherwise, so a second call
  // replaces the first filter instead of adding another row. All four values are written each
  // time.
  void SetFilter(bool filtered, bool business_only, bool private_only, const std::string& categories) {
    TQvoTable& t = Module().tblContactFilter;
    t.Open();
    if (t.Locate("ResourceID", Variant(kUser), 0))
      t.Edit();
    else
      t.Append();
    t.FieldByName("ResourceID").SetAsInteger(kUser);
    t.FieldByName("Filtered").SetAsBoolean(filtered);
    t.FieldByName("BusinessOnly").SetAsBoolean(business_only);
    t.FieldByName("PrivateOnly").SetAsBoolean(private_only);
    t.FieldByName("Categories").SetAsString(categories);
    t.Post();
    t.Close();
  }
  // Count of rows of a table that satisfy a condition.
  int CountRows(TQvoTable& table, const std::function<bool(TDataSet&)>& take = {}) {
    // Opens the table, walks it from the first row and closes it again, so a caller that had it
    // open must reopen it. An empty table gives 0.
    table.Open();
    int count = 0;
    // The empty default condition is tested first, because calling an empty std::function throws;
    // without a condition every row counts.
    for (table.First(); !table.Eof(); table.Next())
      if (!take || take(table)) ++count;
    table.Close();
    return count;
  }

  // Declared before page_, so it is built first and destroyed last: the page never outlives the
  // database.
  shell_test::TOrganizerDatabase database_{kUser};
  TTestContactsPage page_;

 private:
  TAreaLinks saved_links_;
  TCommandTargets saved_targets_;
};

}  // namespace contacts_test
