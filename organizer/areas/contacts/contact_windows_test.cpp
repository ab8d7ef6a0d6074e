// The contacts area's windows, scripted as a user works them, on a real organizer database,
// with pictures of each.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "organizer/areas/contacts/contact_filter.h"
#include "organizer/areas/contacts/contact_image.h"
#include "organizer/areas/contacts/contact_images.h"
#include "organizer/areas/contacts/contact_search.h"
#include "organizer/areas/contacts/contacts_edit.h"
#include "organizer/areas/contacts/contacts_show_all.h"
#include "organizer/areas/contacts/contacts_test_support.h"
#include "organizer/controls/ct_buttons_bar.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/ini_file.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/file_dialogs.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using contacts_test::ContactsFixture;
using gui_test::ClickIndicator;
using gui_test::ClickRadio;
using gui_test::OnNextModal;

// Answers the file dialogs with prepared file names and keeps their options.
class FileAnswers {
 public:
  // Puts this object's handler in place of the file dialogs for its lifetime. The lambda holds
  // `this`, so the object must outlive each dialog a test opens and must stay where it was built.
  FileAnswers() {
    previous_ = SetFileDialogHandler([this](const TFileDialogOptions& options, std::string& name) {
      // The options are recorded before the answer is looked up, so a request that finds no answer
      // left is still counted in `asked`.
      asked.push_back(options);
      // With no answer left the handler returns false and leaves the name alone, as if the user
      // had cancelled.
      if (answers.empty()) return false;
      name = answers.front();
      answers.erase(answers.begin());
      return true;
    });
  }
  // Puts the former handler back, so that later tests never call into a destroyed object.
  ~FileAnswers() { SetFileDialogHandler(previous_); }
  // Taken from the front, one for each dialog, so the order must match the order of the clicks
  // that open them.
  std::vector<std::string> answers;
  std::vector<TFileDialogOptions> asked;

 private:
  TFileDialogHandler previous_;
};

// Gives each test the same seven contacts, six for user 7 and one for user 8. Expected captions
// and row counts throughout the tests rest on this set, so adding or changing a contact here means
// going through them all.
class ContactWindowsTest : public ContactsFixture {
 protected:
  void SetUp() override {
    // Only Ada's and Bob's ids are kept, because tests select these two or look up their rows. Ada
    // is a business contact and Bob a private one, which lets the filter tests tell them apart.
    ada_ = AddContact({"Ada", "Byron", "Engines Ltd", true, "555-0101", "ada@example.org"});
    bob_ = AddContact({"Bob", "Baker", "Baker & Sons", false, "555-0102", "bob@bakers.example.com"});
    AddContact({"Cyd", "Brown", "Acme", false, "", "cyd@acme.example.com"});
    AddContact({"Dora", "Fischer", "Fischer Design", true, "555-0104", "dora@example.net"});
    // Eli has neither a company nor an e-mail address: sorted by company his caption is a single
    // space, and the e-mail search has to pass him over.
    AddContact({"Eli", "Grant", "", false, "555-0105", ""});
    // A contact with a company but no names gets the caption ", " when sorted by last name, and so
    // comes before the lettered ones.
    AddContact({"", "", "Northwind Traders", true, "555-0106", "sales@northwind.example.com"});
    // The last value gives this contact to user 8, while the tests run as user 7. Baxter would
    // fall on the B page, so a list that forgot to check the owner would show one card too many.
    AddContact({"Stranger", "Baxter", "", false, "", "", 8});
  }
  std::string File(const std::string& name) { return database_.folder.File(name); }
  // The row of the contact ID in Contacts.
  TContactRecord Row(int id) {
    TTableUse contacts(Module().tblContacts);
    // A failed lookup is reported here but does not end the test, so look at this message first
    // when later checks of the record fail as well.
    EXPECT_TRUE(contacts.Find("ID", Variant(id)));
    return ReadContactRecord(*contacts);
  }
  // Collects the captions in item order, so comparing the result with a list checks the sorting as
  // well as which cards are there.
  std::vector<std::string> Captions(TKWContactsTable* table) {
    std::vector<std::string> captions;
    for (int i = 0; i < table->Items().GetCount(); ++i) captions.push_back(table->Items().GetItem(i)->Caption());
    return captions;
  }
  // Sends real key presses, which add to the text already in the field. The tests use it on empty
  // fields and call setText where text has to be replaced.
  void Type(QLineEdit* edit, const char* text) {
    edit->setFocus();
    QTest::keyClicks(edit, text);
  }

  TShotFolder shots_;
  int ada_ = 0, bob_ = 0;
};

TEST_F(ContactWindowsTest, FilterDialogStoresTheChoiceAndTheCardsFollowIt) {
  // Tab numbers follow the alphabet from A = 1, so B is 2, N is 14 and Z is 26.
  page_.alphaTabsRight->SetTabIndex(2);  // B
  // Baker, Brown and Byron; Baxter belongs to the other user and is not counted.
  ASSERT_EQ(Captions(page_.rbContacts1).size(), 3u);
  // The script has to be registered before ShowContactFilter is called, because that call does not
  // return until the modal dialog has closed.
  OnNextModal<TfrmContactFilter>([&](TfrmContactFilter& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Contact Filter");
    EXPECT_TRUE(dialog.chkDisplayAllContacts->isChecked());
    EXPECT_TRUE(dialog.rbBoth->isChecked());
    // The criteria are locked as long as all contacts are displayed; clearing the tick below
    // unlocks them.
    EXPECT_FALSE(dialog.rbBusiness->isEnabled());
    ClickIndicator(dialog.chkDisplayAllContacts);
    EXPECT_TRUE(dialog.rbBusiness->isEnabled());
    ClickRadio(dialog.rbPersonal);
    shots_.Shoot(dialog, "contact_filter");
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
  });
  ShowContactFilter();
  // Byron drops out because Ada is a business contact.
  EXPECT_EQ(Captions(page_.rbContacts1), (std::vector<std::string>{"Baker, Bob", "Brown, Cyd"}));
  TContactFilter stored = ReadContactFilter();
  EXPECT_TRUE(stored.Filtered);
  EXPECT_TRUE(stored.PrivateOnly);
  EXPECT_FALSE(stored.BusinessOnly);

  // Ticking "Display all contacts" keeps the criteria but turns the filter off; Cancel
  // changes nothing.
  OnNextModal<TfrmContactFilter>([&](TfrmContactFilter& dialog) {
    // The dialog opens with the stored choice: the filter is on and set to personal.
    EXPECT_FALSE(dialog.chkDisplayAllContacts->isChecked());
    EXPECT_TRUE(dialog.rbPersonal->isChecked());
    ClickRadio(dialog.rbBusiness);
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
  });
  ShowContactFilter();
  // Business was clicked before Cancel, so finding PrivateOnly still set shows that the click
  // never reached the stored filter.
  EXPECT_TRUE(ReadContactFilter().PrivateOnly);
  OnNextModal<TfrmContactFilter>([&](TfrmContactFilter& dialog) {
    ClickIndicator(dialog.chkDisplayAllContacts);
    EXPECT_FALSE(dialog.rbBusiness->isEnabled());
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
  });
  ShowContactFilter();
  stored = ReadContactFilter();
  // Filtered alone decides whether the criteria apply: PrivateOnly is still true here, yet the
  // page shows all three cards again.
  EXPECT_FALSE(stored.Filtered);
  EXPECT_TRUE(stored.PrivateOnly);
  EXPECT_EQ(Captions(page_.rbContacts1).size(), 3u);
}

// The category chooser of the dialog that is open.
TCheckListEdit& Chooser() {
  // The edit dialog and the filter dialog both put their chooser in this one global, so the helper
  // serves either, but only from inside the script of an open dialog.
  auto* chooser = dynamic_cast<TCheckListEdit*>(Globals.CategoryEdit);
  EXPECT_NE(chooser, nullptr);
  return *chooser;
}

TEST_F(ContactWindowsTest, CategoriesOfTheFilterAndOfTheEditDialog) {
  // The categories belong to user 7, so the chooser of this user lists exactly these two.
  const int family = shell_test::AddRow(Module().tblCategories, {{"ResourceID", Variant(7)}, {"CategoryName", Variant("Family")}});
  const int work = shell_test::AddRow(Module().tblCategories, {{"ResourceID", Variant(7)}, {"CategoryName", Variant("Work")}});
  page_.alphaTabsRight->SetTabIndex(2);
  ASSERT_TRUE(page_.Select(ada_));
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    // A failed ASSERT inside a script leaves only the lambda; the test itself goes on after the
    // call that opened the dialog.
    ASSERT_EQ(Chooser().Count(), 2);
    // IndexOfObject turns the category's row id into its place in the list, so the test does not
    // depend on how the chooser sorts.
    Chooser().SetChecked(Chooser().IndexOfObject(work), true);
    EXPECT_EQ(form.txtCategories->text(), "Work");
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
  });
  EditContact();
  // Counts the rows that tie Ada to one category. EntityTypeID 3 is part of the condition because
  // an EntityID alone does not say what kind of entity it belongs to. The table is read afresh on
  // each call, so the same lambda serves before and after a change.
  const auto links = [&](int category) {
    return CountRows(Module().tblCategoriesLookup, [&](TDataSet& row) {
      return row.FieldByName("EntityTypeID").AsInteger() == 3 && row.FieldByName("EntityID").AsInteger() == ada_ &&
             row.FieldByName("CategoryID").AsInteger() == category;
    });
  };
  EXPECT_EQ(links(work), 1);
  // Editing again shows the tick; changing it replaces the links.
  ASSERT_TRUE(page_.Select(ada_));
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    EXPECT_EQ(form.txtCategories->text(), "Work");
    Chooser().SetChecked(Chooser().IndexOfObject(work), false);
    Chooser().SetChecked(Chooser().IndexOfObject(family), true);
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
  });
  EditContact();
  EXPECT_EQ(links(work), 0);
  EXPECT_EQ(links(family), 1);

  // The filter keeps the chosen categories as a list of ids, and the page follows it.
  OnNextModal<TfrmContactFilter>([&](TfrmContactFilter& dialog) {
    ClickIndicator(dialog.chkDisplayAllContacts);
    Chooser().SetChecked(Chooser().IndexOfObject(family), true);
    Chooser().SetChecked(Chooser().IndexOfObject(work), true);
    EXPECT_EQ(dialog.txtCategories->text(), "Family,Work");
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
  });
  ShowContactFilter();
  // The field shows names but the filter stores row ids joined by a comma: with ids 4 and 5,
  // "Family,Work" would be kept as "4,5".
  EXPECT_EQ(ReadContactFilter().Categories, std::to_string(family) + "," + std::to_string(work));
  // Ada is linked to Family only, while the filter names Family and Work, so one matching category
  // is enough. Baker and Brown have no category and drop out.
  EXPECT_EQ(Captions(page_.rbContacts1), std::vector<std::string>{"Byron, Ada"});
  OnNextModal<TfrmContactFilter>([&](TfrmContactFilter& dialog) {
    // On reopening, the stored ids are turned back into names.
    EXPECT_EQ(dialog.txtCategories->text(), "Family,Work");
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
  });
  ShowContactFilter();
  // Deleting the contact takes its links along.
  ASSERT_TRUE(page_.Select(ada_));
  // Answers any message with OK, so it has to exist before DeleteContact runs.
  MessageCatcher ok(mrOk);
  DeleteContact();
  EXPECT_EQ(links(family), 0);
  // Ada was the only card that passed the category filter, which is still on, so the page is now
  // empty.
  EXPECT_TRUE(Captions(page_.rbContacts1).empty());
}

TEST_F(ContactWindowsTest, PictureWindowSavesThePictureAsABitmap) {
  QImage picture(120, 150, QImage::Format_RGB32);
  picture.fill(QColor(70, 110, 170));
  // The painter is a temporary that ends with this statement, so painting is finished before the
  // image is used below.
  QPainter(&picture).fillRect(30, 30, 60, 80, QColor(240, 200, 150));
  WriteContactImage(ada_, picture);
  page_.alphaTabsRight->SetTabIndex(2);
  ASSERT_TRUE(page_.Select(ada_));
  // ShowContactImage takes no id, so Ada is selected and her details are shown before it is
  // called.
  ShowContactDetails(ada_);
  FileAnswers files;
  // The second path lies in a folder that does not exist, which makes the second save fail.
  files.answers = {File("ada.bmp"), File("no/such/folder/ada.bmp")};
  MessageCatcher messages;
  OnNextModal<TfrmContactImage>([&](TfrmContactImage& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Contact Image");
    EXPECT_EQ(dialog.Picture().size(), picture.size());
    shots_.Shoot(dialog, "contact_image");
    // Two clicks use up the two answers in turn: the first save succeeds, the second ends in an
    // error message.
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
  });
  ShowContactImage();
  ASSERT_EQ(files.asked.size(), 2u);
  EXPECT_EQ(files.asked[0].Title, "Save Contact Image");
  EXPECT_EQ(files.asked[0].InitialDir, Globals.AppDir + "Data");
  EXPECT_EQ(files.asked[0].Filter, "Bitmaps (*.bmp)|*.bmp|All Files (*.*)|*.*");
  const QImage saved(QString::fromStdString(File("ada.bmp")), "BMP");
  EXPECT_EQ(saved.size(), picture.size());
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Shown()[0], "Image has been saved to " + File("ada.bmp"));
  // Index 1 is the message of the second save, the one into the missing folder.
  EXPECT_EQ(messages.Types()[1], TMsgDlgType::mtError);
  // The window remembers its place.
  EXPECT_NE(TIniFile(Globals.SettingsFile).ReadInteger("7 - ContactShowImage", "Width", -1), -1);
}

TEST_F(ContactWindowsTest, AllContactsWindowListsEveryContactOfTheUserAndSelectsOnThePage) {
  SetFilter(true, true, false, "");  // business only on the page; the window ignores it
  page_.alphaTabsRight->SetTabIndex(2);
  ASSERT_EQ(Captions(page_.rbContacts1), std::vector<std::string>{"Byron, Ada"});
  OnNextModal<TfrmContactsShowAll>([&](TfrmContactsShowAll& window) {
    EXPECT_EQ(window.windowTitle(), "All Contacts");
    // Six cards: Northwind comes first as ", " because it has no names, and user 8's Baxter is
    // absent.
    EXPECT_EQ(Captions(window.rbContacts2),
              (std::vector<std::string>{", ", "Baker, Bob", "Brown, Cyd", "Byron, Ada", "Fischer, Dora", "Grant, Eli"}));
    EXPECT_EQ(window.lblSortOrder->text(), "LAST");
    EXPECT_FALSE(window.btnSelectAndClose->isEnabled());
    // Calling the popup handler directly brings the menu items up to date with the selection
    // without opening a menu that would wait for a click.
    window.popupShowAllPopup();
    EXPECT_FALSE(window.mnuEdit->isEnabled());
    EXPECT_TRUE(window.mnuSortLast->isChecked());
    window.mnuSortCompany->trigger();
    EXPECT_EQ(window.lblSortOrder->text(), "COMPANY");
    // The same six contacts under their companies; the single space in front is Eli Grant, who has
    // none.
    EXPECT_EQ(Captions(window.rbContacts2),
              (std::vector<std::string>{" ", "Acme", "Baker & Sons", "Engines Ltd", "Fischer Design", "Northwind Traders"}));
    EXPECT_EQ(Globals.ContactsSortOrder, 1);
    // Places count from 0, so in company order 2 is "Baker & Sons", after the space and "Acme".
    window.rbContacts2->SetSelected(window.rbContacts2->Items().GetItem(2));  // Bob
    // While the window is open, the selected contact is the one in the window, not the one on the
    // page.
    EXPECT_EQ(SelectedContactID(), bob_);
    window.popupShowAllPopup();
    EXPECT_TRUE(window.mnuEdit->isEnabled());
    EXPECT_TRUE(window.mnuShowAllDial->isEnabled());
    EXPECT_TRUE(window.mnuSortCompany->isChecked());
    EXPECT_TRUE(window.btnSelectAndClose->isEnabled());
    shots_.Shoot(window, "all_contacts");
    QTest::mouseClick(window.btnSelectAndClose, Qt::LeftButton);
  });
  ShowAllContacts();
  EXPECT_EQ(frmContactsShowAll, nullptr);
  // The sort by company stays with the window: the global was 1 inside it and is 3 once it has
  // closed.
  EXPECT_EQ(Globals.ContactsSortOrder, 3);
  EXPECT_EQ(page_.alphaTabsRight->TabIndex(), 2);
  EXPECT_EQ(SelectedContactID(), bob_);
  EXPECT_FALSE(ReadContactFilter().Filtered);  // Bob is private: the filter went off
  const TIniFile ini(Globals.SettingsFile);
  EXPECT_EQ(ini.ReadInteger("7 - ContactShowAll", "ColWidth", -1), 200);

  // Phone Contact is off for a card without "Phone1:".
  OnNextModal<TfrmContactsShowAll>([&](TfrmContactsShowAll& window) {
    for (int i = 0; i < window.rbContacts2->Items().GetCount(); ++i)
      if (window.rbContacts2->Items().GetItem(i)->Caption() == "Acme")
        window.rbContacts2->SetSelected(window.rbContacts2->Items().GetItem(i));
    window.popupShowAllPopup();
    EXPECT_FALSE(window.mnuShowAllDial->isEnabled());
    QTest::mouseClick(window.btnClose, Qt::LeftButton);
  });
  ShowAllContacts();
  // Closing with the Close button hands nothing over, so the page keeps Bob from the first visit.
  EXPECT_EQ(SelectedContactID(), bob_);
}

// Accented initials are filed under their plain letter: "Ñúñez" on the N page after "Nowak",
// "Öztürk" on the O page, a name in another script under A; in the all-contacts window among
// the N names, where the alphabet bar's N button reaches it, and "Select and Close" on it turns
// the page to N.
TEST_F(ContactWindowsTest, AccentedInitialsAreFiledUnderTheirPlainLetter) {
  // The names are spelled as UTF-8 bytes. The literal is split before "ez" because e is a
  // hexadecimal digit and would otherwise be read as part of the escape \xB1.
  const std::string nunez = "\xC3\x91\xC3\xBA\xC3\xB1" "ez, J\xC3\xBCrgen";
  const std::string oeztuerk = "\xC3\x96zt\xC3\xBCrk, Zoe";
  const std::string zhukov = "\xD0\x96\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2, Ivan";
  const int jurgen = AddContact({"J\xC3\xBCrgen", "\xC3\x91\xC3\xBA\xC3\xB1" "ez", "M\xC3\xBCller & S\xC3\xB6hne"});
  AddContact({"Olga", "Nowak"});
  AddContact({"Zoe", "\xC3\x96zt\xC3\xBCrk"});
  AddContact({"Ivan", "\xD0\x96\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2"});
  page_.alphaTabsRight->SetTabIndex(14);
  // Nowak comes first because the accented name sorts as if written with plain letters, and o
  // comes before u.
  EXPECT_EQ(Captions(page_.rbContacts1), (std::vector<std::string>{"Nowak, Olga", nunez}));
  page_.alphaTabsRight->SetTabIndex(15);
  EXPECT_EQ(Captions(page_.rbContacts1), std::vector<std::string>{oeztuerk});
  page_.alphaTabsRight->SetTabIndex(1);
  // The A page also takes what has no plain letter to go by: the nameless company and the name in
  // another script.
  EXPECT_EQ(Captions(page_.rbContacts1), (std::vector<std::string>{", ", zhukov}));
  page_.alphaTabsRight->SetTabIndex(2);
  OnNextModal<TfrmContactsShowAll>([&](TfrmContactsShowAll& window) {
    // Sorting and filing differ for the name in another script: it stands last in this window,
    // although the page files it under A.
    EXPECT_EQ(Captions(window.rbContacts2),
              (std::vector<std::string>{", ", "Baker, Bob", "Brown, Cyd", "Byron, Ada", "Fischer, Dora",
                                        "Grant, Eli", "Nowak, Olga", nunez, oeztuerk, zhukov}));
    const TKWCTButtonsBar& bar = *window.rbContactsBar;
    int n_button = -1;  // the button of the letters from N on (or of a group holding N)
    // Runs from the last button to the first and overwrites earlier hits, so the leftmost button
    // whose caption holds an N wins.
    for (int i = bar.ButtonCount() - 1; i >= 0; --i)
      if (bar.Button(i).caption.find_first_of("nN") != std::string::npos) n_button = i;
    ASSERT_GE(n_button, 0);
    QTest::mouseClick(window.rbContactsBar, Qt::LeftButton, {}, bar.Button(n_button).rect.center());
    ASSERT_NE(window.rbContacts2->Selected(), nullptr);
    // The bar jumps to the first card of the letter, so Nowak is selected and not the accented
    // name behind it.
    EXPECT_EQ(window.rbContacts2->Selected()->Caption(), "Nowak, Olga");
    // Place 7, counted from 0, is the accented name, right after Nowak at 6.
    window.rbContacts2->SetSelected(window.rbContacts2->Items().GetItem(7));
    EXPECT_EQ(window.rbContacts2->Selected()->Caption(), nunez);
    shots_.Shoot(window, "all_contacts_accented");
    QTest::mouseClick(window.btnSelectAndClose, Qt::LeftButton);
  });
  ShowAllContacts();
  // The page stood at B, tab 2, before the window opened, so 14 can only come from "Select and
  // Close".
  EXPECT_EQ(page_.alphaTabsRight->TabIndex(), 14);
  EXPECT_EQ(SelectedContactID(), jurgen);
}

TEST_F(ContactWindowsTest, NewContactIsWrittenFromTheDialogsPages) {
  // The new contact is called Zeller, so the page has to stand at Z for its card to show up after
  // the dialog.
  page_.alphaTabsRight->SetTabIndex(26);  // Z
  MessageCatcher messages;
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    EXPECT_EQ(form.windowTitle(), "New Contact");
    EXPECT_EQ(form.pgcContact->count(), 5);
    EXPECT_EQ(form.cboTitle->count(), 18);
    EXPECT_EQ(form.cboTitle->itemText(17), "Sr. Dr.");
    // findText gives -1 when there is no match, so 0 or more means that the company of an existing
    // contact is offered.
    EXPECT_GE(form.cmbCompany->findText("Engines Ltd"), 0);
    QTest::mouseClick(form.btnOK, Qt::LeftButton);  // no name yet
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0], "Please enter First Name, Last Name or Company Name");
    // A refused OK leaves the dialog open, so the same script can go on and fill in the fields.
    EXPECT_TRUE(form.isVisible());
    form.cboTitle->setEditText("Prof.");
    Type(form.txtFirstName, "Zoe");
    Type(form.txtLastName, "Zeller");
    Type(form.txtCity, "Basel");
    Type(form.txtEmail3, "zoe3@example.org");
    Type(form.txtPhoneFax, "555-0199");
    ClickRadio(form.rbGenderFemale);
    ClickIndicator(form.chkBusiness);
    form.memNotes->setPlainText("Climbs.\nLikes tea.");
    // Turns to each of the five pages before taking its picture; the file names count from 1, the
    // pages from 0.
    for (int page = 0; page < 5; ++page) {
      form.pgcContact->setCurrentIndex(page);
      shots_.Shoot(form, "contact_edit_page" + std::to_string(page + 1));
    }
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
  });
  NewContact();
  ASSERT_EQ(Captions(page_.rbContacts1), std::vector<std::string>{"Zeller, Zoe"});
  // A card carries the id of its contact as text in its hint, which is the way from the card to
  // the row.
  const int id = std::stoi(page_.rbContacts1->Items().GetItem(0)->Hint());
  const TContactRecord row = Row(id);
  EXPECT_EQ(row.Title, "Prof.");
  EXPECT_EQ(row.City, "Basel");
  EXPECT_EQ(row.EMail3, "zoe3@example.org");
  // The fax number is kept in the column Phone4.
  EXPECT_EQ(row.Phone4, "555-0199");
  EXPECT_EQ(row.Gender, 2);
  EXPECT_TRUE(row.Business);
  EXPECT_EQ(row.Notes, "Climbs.\nLikes tea.");
  TTableUse contacts(Module().tblContacts);
  ASSERT_TRUE(contacts.Find("ID", Variant(id)));
  // A new contact belongs to the user who is logged on, here 7, which is also why it appears on
  // the page.
  EXPECT_EQ(contacts->FieldByName("ResourceID").AsInteger(), 7);
  EXPECT_FALSE(contacts->FieldByName("FromOutlook").AsBoolean());
  EXPECT_EQ(contacts->FieldByName("KestrumUserID").AsInteger(), -1);

  // Only a company is enough; Cancel writes nothing.
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    form.cmbCompany->setEditText("Zenith");
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
  });
  NewContact();
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    Type(form.txtLastName, "Nobody");
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
  });
  NewContact();
  // Seven contacts from SetUp, user 8's included, plus Zeller and Zenith make 9; the cancelled
  // "Nobody" would make it 10.
  EXPECT_EQ(CountRows(Module().tblContacts), 9);
}

TEST_F(ContactWindowsTest, EditingKeepsFromOutlookAndStoresOrRemovesThePicture) {
  {
    // Prepares columns that the dialog does not show, to see what saving does to them. The block
    // ends this use of the table before the dialog opens.
    TTableUse contacts(Module().tblContacts);
    ASSERT_TRUE(contacts.Find("ID", Variant(ada_)));
    contacts->Edit();
    contacts->FieldByName("FromOutlook").SetAsBoolean(true);
    // Any value other than -1 will do here, because the check after saving expects -1.
    contacts->FieldByName("KestrumUserID").SetAsInteger(12);
    contacts->FieldByName("Email4").SetAsString("four@example.org");
    contacts->Post();
  }
  QImage picture(40, 50, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(File("face.bmp")), "BMP"));
  ASSERT_TRUE(picture.save(QString::fromStdString(File("face.png")), "PNG"));
  ASSERT_TRUE(picture.save(QString::fromStdString(File("face.jpg")), "JPEG"));
  // Both files hold the same text, one under a picture's extension and one not, so a refusal has
  // to come from the contents. Each QFile is closed at the end of its turn, which puts the text on
  // disk before the dialog reads it.
  for (const char* name : {"junk.bmp", "notes.txt"}) {
    QFile junk(QString::fromStdString(File(name)));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
  }
  page_.alphaTabsRight->SetTabIndex(2);
  ASSERT_TRUE(page_.Select(ada_));
  FileAnswers files;
  // One answer for each click on Load, in this order: the PNG, the two files that are no pictures,
  // the JPEG and the BMP.
  files.answers = {File("face.png"), File("junk.bmp"), File("notes.txt"), File("face.jpg"), File("face.bmp")};
  MessageCatcher messages;
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Contact");
    EXPECT_EQ(form.txtFirstName->text(), "Ada");
    EXPECT_EQ(form.txtEmail4->text(), "four@example.org");
    EXPECT_TRUE(form.chkBusiness->isChecked());
    // Whatever the image readers read is taken; anything else is said, never passed over.
    QTest::mouseClick(form.btnLoad, Qt::LeftButton);
    EXPECT_EQ(form.Picture().size(), picture.size());
    // The middle of the 40 by 50 picture. The exact colour is compared for the PNG only, since
    // JPEG may shift colours.
    EXPECT_EQ(form.Picture().pixelColor(20, 25), QColor(Qt::darkCyan));
    // Emptied first, so that a picture still missing after a refused file shows that nothing was
    // loaded.
    form.btnClear->click();
    for (const char* name : {"junk.bmp", "notes.txt"}) {
      QTest::mouseClick(form.btnLoad, Qt::LeftButton);
      EXPECT_TRUE(form.Picture().isNull()) << name;
    }
    EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"The picture in " + File("junk.bmp") + " cannot be read",
                                                          "The picture in " + File("notes.txt") + " cannot be read"}));
    QTest::mouseClick(form.btnLoad, Qt::LeftButton);
    EXPECT_EQ(form.Picture().size(), picture.size());
    QTest::mouseClick(form.btnLoad, Qt::LeftButton);
    EXPECT_EQ(form.Picture().size(), picture.size());
    form.txtJobTitle->setText("Countess");
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
  });
  EditContact();
  EXPECT_EQ(files.asked[0].Title, "Load Contact Image");
  EXPECT_EQ(files.asked[0].InitialDir, Globals.DataDir);
  EXPECT_TRUE(files.asked[0].FileMustExist);
  // Finding the text at position 0 means that the filter starts with it; what follows is left
  // open.
  EXPECT_EQ(files.asked[0].Filter.rfind("Pictures (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|", 0), 0u);
  EXPECT_TRUE(ContactHasImage(ada_));
  TContactRecord row = Row(ada_);
  EXPECT_EQ(row.JobPosition, "Countess");
  {
    TTableUse contacts(Module().tblContacts);
    ASSERT_TRUE(contacts.Find("ID", Variant(ada_)));
    EXPECT_TRUE(contacts->FieldByName("FromOutlook").AsBoolean());
    // Saving has replaced the 12 set above with -1, while FromOutlook has been kept.
    EXPECT_EQ(contacts->FieldByName("KestrumUserID").AsInteger(), -1);
  }
  ASSERT_TRUE(page_.Select(ada_));
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    // The picture comes from the database this time, which shows that the first OK stored it.
    // Clearing it takes effect in the table only with the OK that follows.
    EXPECT_FALSE(form.Picture().isNull());
    QTest::mouseClick(form.btnClear, Qt::LeftButton);
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
  });
  EditContact();
  EXPECT_FALSE(ContactHasImage(ada_));
}

TEST_F(ContactWindowsTest, APhotoIsStoredAsABitmapNoLargerThanItsMostAllowedSide) {
  QImage photo(3000, 2000, QImage::Format_RGB32);
  photo.fill(QColor(200, 120, 40));
  ASSERT_TRUE(photo.save(QString::fromStdString(File("holiday.jpg")), "JPEG"));
  const QImage read = ReadContactPictureFile(File("holiday.jpg"));
  // A photo of 3000 by 2000 is brought down while it is read: the longer side becomes the limit
  // and the other two thirds of it, so the proportions stay.
  EXPECT_EQ(read.size(), QSize(kContactPictureMaxSide, kContactPictureMaxSide * 2 / 3));
  WriteContactImage(ada_, read);
  // Fetches the raw bytes from the table, because ReadContactImage would return a decoded picture
  // and hide the format. Without a row for Ada the result is empty and the check below fails.
  const std::string stored = [&] {
    TTableUse images(Module().tblImages);
    for (images->First(); !images->Eof(); images->Next())
      if (images->FieldByName("ID").AsInteger() == ada_) return images->FieldByName("Image").AsString();
    return std::string();
  }();
  EXPECT_EQ(stored.substr(0, 2), "BM");  // a Windows bitmap file
  EXPECT_EQ(ReadContactImage(ada_).size(), read.size());
  // A file that cannot be read gives a null image, which callers have to test for.
  EXPECT_TRUE(ReadContactPictureFile(File("no such file.png")).isNull());
}

TEST_F(ContactWindowsTest, VCardPageSavesAndLoadsTheContact) {
  page_.alphaTabsRight->SetTabIndex(2);
  ASSERT_TRUE(page_.Select(ada_));
  FileAnswers files;
  // The first answer is for saving; the next two are for loading, first under an extension that is
  // not accepted and then the card just saved.
  files.answers = {File("ada.vcf"), File("ada.txt"), File("ada.vcf")};
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    form.memNotes->setPlainText("Poet's daughter");
    form.txtEmail3->setText("third@example.org");
    // The card is written from the fields of the form, not from the row, so the notes typed just
    // before are in it.
    QTest::mouseClick(form.btnSaveVCard, Qt::LeftButton);
    EXPECT_EQ(form.memNotes->toPlainText(), "Poet's daughter");
    // Loading into a changed form: another extension does nothing, the card fills the fields.
    form.txtFirstName->setText("Changed");
    form.txtPhoneFax->setText("fax");
    form.txtEmail4->setText("fourth@example.org");
    ClickRadio(form.rbGenderMale);
    QTest::mouseClick(form.btnLoadVCard, Qt::LeftButton);
    EXPECT_EQ(form.txtFirstName->text(), "Changed");
    QTest::mouseClick(form.btnLoadVCard, Qt::LeftButton);
    EXPECT_EQ(form.txtFirstName->text(), "Ada");
    EXPECT_EQ(form.txtEmail1->text(), "ada@example.org");
    // The third e-mail address was in the form when the card was saved, yet loading leaves the
    // field empty, as it does the fax number. The fourth address and the gender are not touched by
    // loading.
    EXPECT_EQ(form.txtEmail3->text(), "");
    EXPECT_EQ(form.txtPhoneFax->text(), "");
    EXPECT_EQ(form.txtEmail4->text(), "fourth@example.org");
    EXPECT_TRUE(form.rbGenderMale->isChecked());
    EXPECT_FALSE(form.chkBusiness->isChecked());
    EXPECT_EQ(form.memNotes->toPlainText(), "Poet's daughter");
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
  });
  EditContact();
  ASSERT_EQ(files.asked.size(), 3u);
  EXPECT_EQ(files.asked[0].Title, "Save VCard");
  EXPECT_TRUE(files.asked[0].OverwritePrompt);
  EXPECT_EQ(files.asked[1].Title, "Load VCard");
  TzuVCard card;
  // Reads the file with the card class itself, so what was saved is checked apart from the
  // dialog's own loading.
  card.LoadFromFile(File("ada.vcf"));
  EXPECT_EQ(card.Identification().Name().FamilyName(), "Byron");
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "555-0101");
  EXPECT_TRUE(Row(ada_).Business);  // Cancel: the row is unchanged
}

TEST_F(ContactWindowsTest, LoadingAVCardPlacesItsPhonesByTypeAndRefusesAFileWithoutOne) {
  {
    QFile card(QString::fromStdString(File("phone.vcf")));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    // The phones stand in an order different from the form's fields, and one is both work and fax,
    // so only their types can place them. A second card follows to check that the first alone is
    // read.
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nTEL;TYPE=CELL:0101\r\n"
               "TEL;TYPE=HOME:0102\r\nTEL;TYPE=WORK,FAX:0104\r\n"
               "ADR;TYPE=WORK:;;1 Market St;San Francisco;;;\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Other;Bob;;;\r\nTEL:0999\r\nEND:VCARD\r\n");
    QFile text(QString::fromStdString(File("notes.vcf")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Has the extension of a card and even a line that looks like a phone, but no BEGIN:VCARD.
    text.write("Shopping list\nTEL:5\n");
  }
  page_.alphaTabsRight->SetTabIndex(2);
  ASSERT_TRUE(page_.Select(ada_));
  FileAnswers files;
  files.answers = {File("notes.vcf"), File("phone.vcf")};
  MessageCatcher messages;
  OnNextModal<TfrmContacts>([&](TfrmContacts& form) {
    QTest::mouseClick(form.btnLoadVCard, Qt::LeftButton);
    EXPECT_EQ(messages.Shown(), std::vector<std::string>{"This file holds no vCard"});
    // A refused file leaves the fields as they were.
    EXPECT_EQ(form.txtFirstName->text(), "Ada");
    EXPECT_EQ(form.txtPhoneHome->text(), "555-0101");
    EXPECT_TRUE(form.chkBusiness->isChecked());
    // Drops the refusal, so that the next comparison sees only the message about the two cards.
    messages.Clear();
    QTest::mouseClick(form.btnLoadVCard, Qt::LeftButton);
    EXPECT_EQ(messages.Shown(),
              std::vector<std::string>{"This file holds 2 vCards; the first of them has been read."});
    EXPECT_EQ(form.txtLastName->text(), "Lee");
    EXPECT_EQ(form.txtPhoneHome->text(), "0102");
    // The number typed WORK,FAX goes to the fax field alone and leaves the work phone empty.
    EXPECT_EQ(form.txtPhoneWork->text(), "");
    EXPECT_EQ(form.txtPhoneMobile->text(), "0101");
    EXPECT_EQ(form.txtPhoneFax->text(), "0104");
    EXPECT_EQ(form.txtAddress->text(), "");
    // The address is typed WORK and goes into the second address, leaving the first one empty.
    EXPECT_EQ(form.txtAddress2->text(), "1 Market St");
    form.pgcContact->setCurrentIndex(1);
    shots_.Shoot(form, "contact_edit_after_vcard");
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
  });
  EditContact();
  EXPECT_EQ(Row(ada_).LastName, "Byron");  // Cancel: the row is unchanged
}

TEST_F(ContactWindowsTest, SearchMovesFromMatchToMatchInCardOrder) {
  TfrmContactsShowAll window;
  // The window is built here and not by ShowAllContacts, so the test has to set the global itself
  // and clear it at the end.
  frmContactsShowAll = &window;
  window.DisplayAllContacts();
  window.show();
  MessageCatcher messages;
  {
    // Shown without running modally, so the test can go on clicking in it from here.
    TfrmContactSearch search(&window);
    search.show();
    EXPECT_EQ(search.windowTitle(), "Search");
    EXPECT_TRUE(search.memRules->isHidden());
    const int small = search.height();
    QTest::mouseClick(search.btnRules, Qt::LeftButton);
    EXPECT_EQ(search.btnRules->text(), "Hide Rules");
    EXPECT_GT(search.height(), small);
    QTest::mouseClick(search.btnFind, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0], "Please enter a search pattern");
    Type(search.txtSearch, "example.%a");  // every contact with an e-mail address
    // Eli Grant is the only one missing, as he has no e-mail address. The search starts at the
    // first card and each click moves one match on.
    const std::vector<std::string> expected = {", ", "Baker, Bob", "Brown, Cyd", "Byron, Ada", "Fischer, Dora"};
    for (const std::string& caption : expected) {
      QTest::mouseClick(search.btnFind, Qt::LeftButton);
      ASSERT_NE(window.rbContacts2->Selected(), nullptr);
      EXPECT_EQ(window.rbContacts2->Selected()->Caption(), caption);
    }
    shots_.Shoot(search, "contact_search");
    QTest::mouseClick(search.btnFind, Qt::LeftButton);
    // Only Grant follows Fischer, so the sixth click finds nothing and the search does not start
    // over from the top.
    EXPECT_EQ(messages.Shown().back(), "No more matching records");
    // A new pattern starts at the selected card itself.
    search.txtSearch->setText("fischer");
    QTest::mouseClick(search.btnFind, Qt::LeftButton);
    // The selection was still on Fischer, so a search that began after the selected card would
    // have missed her. The small f matches because case does not count yet.
    EXPECT_EQ(window.rbContacts2->Selected()->Caption(), "Fischer, Dora");
    ClickIndicator(search.chkCase);
    QTest::mouseClick(search.btnFind, Qt::LeftButton);
    EXPECT_EQ(messages.Shown().back(), "No more matching records");
    // The quote is never closed, which makes the pattern faulty: the search reports an error and
    // then that nothing more matches.
    search.txtSearch->setText("\"open");
    messages.Clear();
    QTest::mouseClick(search.btnFind, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 2u);
    EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);
    EXPECT_EQ(messages.Shown()[1], "No more matching records");
    search.reject();
  }
  const TIniFile ini(Globals.SettingsFile);
  // The last pattern is remembered even though it was faulty, and the next search dialog starts
  // with it and with the case setting.
  EXPECT_EQ(ini.ReadString("7 - Settings", "ContactsSearchString", ""), "\"open");
  EXPECT_TRUE(ini.ReadBool("7 - Settings", "ContactsSearchCaseSensitive", false));
  TfrmContactSearch again(&window);
  EXPECT_EQ(again.txtSearch->text(), "\"open");
  EXPECT_TRUE(again.chkCase->isChecked());
  // Cleared before the window goes out of scope, so that the global never points at a destroyed
  // window.
  frmContactsShowAll = nullptr;
}

TEST_F(ContactWindowsTest, SearchPatternOffersTheSharedEditMenu) {
  // Declared before the search dialog that is built on it, so it is destroyed after that dialog.
  TfrmContactsShowAll window;
  TfrmContactSearch search(&window);
  EXPECT_EQ(shell_test::EditsWithSharedPopup(search, {"txtSearch"}),
            std::vector<std::string>{"txtSearch"});
}

TEST_F(ContactWindowsTest, FilterCategoriesFieldOffersTheSharedEditMenu) {
  // Building the dialog is enough for this check; it is neither shown nor run.
  TfrmContactFilter dialog;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(dialog, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

TEST_F(ContactWindowsTest, EditDialogCategoriesFieldOffersTheSharedEditMenu) {
  // The form is built on its own here, without choosing a contact first.
  TfrmContacts form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

}  // namespace
