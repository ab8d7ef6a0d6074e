// The contacts page and the area's routines on a real organizer database.
#include "organizer/areas/contacts/contact.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

#include "organizer/areas/contacts/contact_find.h"
#include "organizer/areas/contacts/contact_images.h"
#include "organizer/areas/contacts/contact_record.h"
#include "organizer/areas/contacts/contacts_test_support.h"
#include "organizer/areas/contacts/sgrep.h"
#include "organizer/shell/core/table_use.h"
#include "platform/gui/message_catcher.h"

namespace {

using contacts_test::ContactsFixture;
using contacts_test::TContactRow;

// Gives each test a page over five contacts: four of the user's own and Bystander, who belongs to
// user 8 and must not turn up among the cards. Ada and the nameless contact are business contacts,
// Bob and Cyd personal ones; Ada is linked to category 1, Cyd to category 2. The deletion test
// counts these rows and links, so adding one here changes its numbers.
class ContactsPageTest : public ContactsFixture {
 protected:
  void SetUp() override {
    // The values are first name, last name, company, business, phone and mail; a seventh names the
    // owning user.
    ada_ = AddContact({"Ada", "Byron", "Engines Ltd", true, "555 1", "ada@example.org"});
    bob_ = AddContact({"Bob", "Baker", "", false, "", "bob@example.org"});
    cyd_ = AddContact({"Cyd", "brown", "Acme", false});
    nameless_ = AddContact({"", "", "3M", true});
    AddContact({"Other", "Bystander", "", false, "", "", 8});  // another user's contact
    LinkCategory(ada_, 1);
    LinkCategory(cyd_, 2);
  }
  int ada_ = 0, bob_ = 0, cyd_ = 0, nameless_ = 0;
};

TEST_F(ContactsPageTest, LettersListTheUsersContactsUnderTheirCaptionsFirstLetter) {
  LoadContactsForLetter(1);
  // Upper case sorts before lower case, so brown follows Byron, yet both are found under B.
  EXPECT_EQ(page_.Captions(), (std::vector<std::string>{"Baker, Bob", "Byron, Ada", "brown, Cyd"}));
  EXPECT_EQ(page_.Text(ContactsPage.lblContactFirstcharLeft), "B");
  EXPECT_EQ(page_.Text(ContactsPage.lblContactFirstcharRight), "B");
  // A caption that does not begin with a letter is listed under A, index 0.
  LoadContactsForLetter(0);  // ", " of the contact without names
  EXPECT_EQ(page_.Captions(), std::vector<std::string>{", "});

  // The sort order also decides the caption, and so the letter: 1 gives "Byron, Ada", 2 gives "Ada
  // Byron" and 3 gives the company, which may be empty.
  Globals.ContactsSortOrder = 3;
  LoadContactsForLetter(0);  // Acme, and 3M and the company-less Bob under A
  EXPECT_EQ(page_.Captions(), (std::vector<std::string>{"", "3M", "Acme"}));
  Globals.ContactsSortOrder = 2;
  LoadContactsForLetter(2);
  EXPECT_EQ(page_.Captions(), std::vector<std::string>{"Cyd brown"});
  LoadContactsForLetter(99);  // out of range counts as A
  EXPECT_EQ(page_.Captions(), (std::vector<std::string>{" ", "Ada Byron"}));
}

// With Filtered off the other choices are ignored. With it on, no kind and no category chosen lets
// all cards through; several categories widen the choice, while a kind and categories must both
// hold.
TEST_F(ContactsPageTest, TheFilterDecidesWhichCardsShow) {
  struct Case {
    bool filtered, business, personal;
    const char* categories;
    std::vector<std::string> captions;  // letter B, mode 1
  };
  // In the row with personal and "1,2", the categories admit Ada and Cyd, then the personal choice
  // drops Ada, who is a business contact. Category 9 is linked to nobody, so it leaves no card.
  for (const Case& c : std::initializer_list<Case>{
           {false, true, false, "2", {"Baker, Bob", "Byron, Ada", "brown, Cyd"}},
           {true, false, false, "", {"Baker, Bob", "Byron, Ada", "brown, Cyd"}},
           {true, true, false, "", {"Byron, Ada"}},
           {true, false, true, "", {"Baker, Bob", "brown, Cyd"}},
           {true, false, false, "1", {"Byron, Ada"}},
           {true, false, false, "1,2", {"Byron, Ada", "brown, Cyd"}},
           {true, false, true, "1,2", {"brown, Cyd"}},
           {true, false, false, "9", {}},
       }) {
    SetFilter(c.filtered, c.business, c.personal, c.categories);
    LoadContactsForLetter(1);
    EXPECT_EQ(page_.Captions(), c.captions) << c.filtered << c.business << c.personal << c.categories;
  }
}

TEST_F(ContactsPageTest, GetContactFilterLeavesTheOutValuesAloneWithoutARow) {
  // Business starts as true so that the false read from the stored row further down proves the
  // value was written.
  bool business = true, personal = true;
  std::string categories = "untouched";
  EXPECT_FALSE(GetContactFilter(business, personal, categories));
  EXPECT_TRUE(business);
  EXPECT_EQ(categories, "untouched");
  SetFilter(true, false, true, "4,5");
  EXPECT_TRUE(GetContactFilter(business, personal, categories));
  EXPECT_FALSE(business);
  EXPECT_TRUE(personal);
  EXPECT_EQ(categories, "4,5");
}

TEST_F(ContactsPageTest, DetailsOfTheChosenCard) {
  ShowContactSortOrder();
  EXPECT_EQ(page_.Text(ContactsPage.lblContactSortOrder), "LAST");
  EXPECT_EQ(page_.Text(ContactsPage.lblContactDetailsHeader1), "Name:");
  LoadContactsForLetter(1);
  // SelectedContactID reads the chosen card, so the letter has to be loaded and the card selected
  // first; ShowContactDetails is given the ID.
  ASSERT_TRUE(page_.Select(ada_));
  EXPECT_EQ(SelectedContactID(), ada_);
  ShowContactDetails(ada_);
  EXPECT_EQ(page_.Text(ContactsPage.lblContactDetailsDetail1), "Ada Byron");
  EXPECT_EQ(page_.Text(ContactsPage.lblContactDetailsDetail2), "Engines Ltd");
  EXPECT_EQ(ContactsPage.lblContactDetailsEmail1->URL(), "mailto:ada@example.org");
  // Ada has one mail address. The unused second link must have an empty URL, not a bare "mailto:".
  EXPECT_EQ(ContactsPage.lblContactDetailsEmail2->URL(), "");
  EXPECT_EQ(ContactsPage.lblContactDetailsPhone1->Caption(), "555 1");
  EXPECT_TRUE(ContactsPage.pnlContactDetailsImage->isHidden());  // no picture

  // Setting the global changes nothing on the page by itself; ShowContactSortOrder applies it,
  // changing the header and clearing the old details. Afterwards company and name have swapped
  // places.
  Globals.ContactsSortOrder = 3;
  ShowContactSortOrder();
  EXPECT_EQ(page_.Text(ContactsPage.lblContactDetailsDetail1), "");  // cleared
  EXPECT_EQ(page_.Text(ContactsPage.lblContactDetailsHeader1), "Company:");
  ShowContactDetails(ada_);
  EXPECT_EQ(page_.Text(ContactsPage.lblContactDetailsDetail1), "Engines Ltd");
  EXPECT_EQ(page_.Text(ContactsPage.lblContactDetailsDetail2), "Ada Byron");

  // Another user's contact shows nothing.
  ShowContactDetails(999);
  EXPECT_EQ(page_.Text(ContactsPage.lblContactDetailsDetail1), "");
  EXPECT_EQ(ContactsPage.lblContactDetailsEmail1->Caption(), "");
}

TEST_F(ContactsPageTest, PicturesAreStoredPerContactAndUserAndShownWithTheShowImageSetting) {
  // Unequal sides make a swap of width and height show up in the size comparison.
  QImage red(8, 6, QImage::Format_RGB32);
  red.fill(Qt::red);
  EXPECT_FALSE(ContactHasImage(ada_));
  // Rows of other users or other kinds of items with the same ID are not the contact's.
  shell_test::AddRow(Module().tblImages, {{"ID", Variant(ada_)}, {"ResourceID", Variant(8)},
                                          {"EntityTypeID", Variant(3)}, {"Image", Variant("x")}});
  // Each of the two decoy rows differs from the contact's own key in one column: the first has
  // another ResourceID, the second another EntityTypeID. A lookup that left out either column
  // would find a picture here.
  shell_test::AddRow(Module().tblImages, {{"ID", Variant(ada_)}, {"ResourceID", Variant(7)},
                                          {"EntityTypeID", Variant(1)}, {"Image", Variant("y")}});
  EXPECT_FALSE(ContactHasImage(ada_));
  WriteContactImage(ada_, red);
  EXPECT_TRUE(ContactHasImage(ada_));
  const QImage back = ReadContactImage(ada_);
  ASSERT_EQ(back.size(), red.size());
  EXPECT_EQ(back.pixelColor(3, 3), QColor(Qt::red));
  // The stored bytes are a Windows bitmap file.
  EXPECT_EQ(CountRows(Module().tblImages, [](TDataSet& row) {
              return row.FieldByName("ResourceID").AsInteger() == 7 &&
                     row.FieldByName("EntityTypeID").AsInteger() == 3 &&
                     row.FieldByName("Image").AsString().substr(0, 2) == "BM";
            }),
            1);
  QImage blue = red;
  blue.fill(Qt::blue);
  WriteContactImage(ada_, blue);  // replaces, does not add
  // Three rows are the two decoys and Ada's single picture; a second insert would make four.
  EXPECT_EQ(CountRows(Module().tblImages), 3);
  EXPECT_EQ(ReadContactImage(ada_).pixelColor(0, 0), QColor(Qt::blue));

  ShowContactDetails(ada_);
  EXPECT_FALSE(ContactsPage.pnlContactDetailsImage->isHidden());
  EXPECT_FALSE(ContactsPage.imgContactDetailsImage->pixmap().isNull());
  // The picture is still stored, so the hidden panel comes from the setting alone.
  Globals.ContactsShowImage = false;
  ShowContactDetails(ada_);
  EXPECT_TRUE(ContactsPage.pnlContactDetailsImage->isHidden());

  DeleteContactImage(ada_);
  EXPECT_FALSE(ContactHasImage(ada_));
  // Deleting must use the full key as well: both decoys share Ada's ID and have to survive.
  EXPECT_EQ(CountRows(Module().tblImages), 2);
}

TEST_F(ContactsPageTest, DeletingAsksAndTakesTheLinksAndThePictureAlong) {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::green);
  WriteContactImage(ada_, picture);
  // Tab indexes run one ahead of the letter indexes LoadContactsForLetter takes: B is tab 2 but
  // letter 1. Changing the tab also loads the cards, which the selection below depends on.
  page_.alphaTabsRight->SetTabIndex(2);  // B
  ASSERT_TRUE(page_.Select(ada_));
  {
    // The catcher answers the question in the user's place, so no window waits for a click. Its
    // block ends before the next catcher with another answer is made.
    MessageCatcher cancel(mrCancel);
    DeleteContact();
    ASSERT_EQ(cancel.Shown().size(), 1u);
    EXPECT_EQ(cancel.Shown()[0], "Ada Byron\n\nDelete this contact?");
    EXPECT_EQ(cancel.Types()[0], TMsgDlgType::mtConfirmation);
  }
  // The count covers the whole table, including the other user's contact.
  EXPECT_EQ(CountRows(Module().tblContacts), 5);
  {
    MessageCatcher ok(mrOk);
    DeleteContact();
  }
  EXPECT_EQ(CountRows(Module().tblContacts), 4);
  EXPECT_FALSE(ContactHasImage(ada_));
  EXPECT_EQ(CountRows(Module().tblCategoriesLookup), 1);  // Cyd's
  // The cards are up to date without another load by the test, so DeleteContact itself refreshes
  // the page.
  EXPECT_EQ(page_.Captions(), (std::vector<std::string>{"Baker, Bob", "brown, Cyd"}));
  EXPECT_EQ(ContactFullName(ada_), "");
  EXPECT_EQ(ContactFullName(bob_), "Bob Baker");
  // Nothing chosen: nothing asked.
  MessageCatcher none(mrOk);
  // The deleted card was the chosen one and no other has taken its place, so DeleteContact returns
  // before it asks.
  DeleteContact();
  EXPECT_TRUE(none.Shown().empty());
}

TEST_F(ContactsPageTest, ChoosingAContactTheFilterHidesTurnsTheFilterOff) {
  SetFilter(true, true, false, "");
  LoadContactsForLetter(1);
  ASSERT_EQ(page_.Captions(), std::vector<std::string>{"Byron, Ada"});
  // Cyd is a personal contact, hidden by the business filter. The name "Cyd brown" leads to letter
  // C, tab 3; as the card is missing there, the filter is switched off and the card is found.
  SelectShowAllContact(cyd_, "Cyd brown", 2);
  EXPECT_EQ(Globals.ContactsSortOrder, 2);
  EXPECT_EQ(page_.alphaTabsRight->TabIndex(), 3);
  EXPECT_EQ(page_.Captions(), std::vector<std::string>{"Cyd brown"});
  EXPECT_EQ(SelectedContactID(), cyd_);
  EXPECT_FALSE(ReadContactFilter().Filtered);
}

// On the letter already shown, a changed sort order must reload the cards rather than look
// for the contact among the old ones (and switch the user's filter off for nothing).
TEST_F(ContactsPageTest, ChoosingAContactOnTheSameLetterWithAnotherSortKeepsTheFilter) {
  // This filter is on but excludes nobody, so it has no reason to be switched off.
  SetFilter(true, false, false, "");
  Globals.ContactsSortOrder = 1;
  LoadContactsForLetter(1);  // B by last name: Baker, Byron, brown
  // Bart is added after the cards were loaded and would stand under Z by last name. He can be
  // found under B only once the cards are reloaded by first name.
  const int bart = AddContact({"Bart", "Zed"});
  SelectShowAllContact(bart, "Bart Zed", 2);  // B by first name
  EXPECT_EQ(SelectedContactID(), bart);
  EXPECT_TRUE(ReadContactFilter().Filtered);
  EXPECT_EQ(page_.Captions(), (std::vector<std::string>{"Bart Zed", "Bob Baker"}));
}

TEST_F(ContactsPageTest, ContactRecordsRoundTripThroughTheTable) {
  TContactRecord c;
  c.Title = "Dr.";
  c.FirstName = "Eve";
  c.CompanyName = "Evil Corp";
  c.Gender = 2;
  c.Business = true;
  c.EMail4 = "four@example.org";
  c.Phone4 = "fax";
  c.Notes = "line 1\nline 2";
  c.Zip2 = "12345";
  TTableUse contacts(Module().tblContacts);
  contacts->Append();
  // The owner is set on the row here, apart from the values that WriteContactRecord copies from
  // the record.
  contacts->FieldByName("ResourceID").SetAsInteger(7);
  WriteContactRecord(*contacts, c);
  contacts->Post();
  EXPECT_EQ(ReadContactRecord(*contacts), c);
  // The test sets neither column, yet both must hold -1 in a new row.
  EXPECT_EQ(contacts->FieldByName("KestrumUserID").AsInteger(), -1);
  EXPECT_EQ(contacts->FieldByName("IconIndex").AsInteger(), -1);
}

TEST_F(ContactsPageTest, SearchFindsTheNextContactWithAMatchingTextField) {
  // The hints are contact IDs in card order, and both start and found are positions in this list:
  // 0 Ada, 1 Bob, 2 an ID without a contact, 3 Cyd. The search includes the start position and
  // does not wrap round, so "Bob" from 2 finds nothing.
  const std::vector<std::string> hints = {std::to_string(ada_), std::to_string(bob_),
                                          "99999", std::to_string(cyd_)};
  struct Case {
    const char* pattern;
    bool case_sensitive;
    int start;
    int found;
  };
  // "bob" with case finds Bob through his mail address, as his name has a capital; "acme" has no
  // such second field and fails. "@0" ties the match to the start of a field: "Engines Ltd" begins
  // with ENGINES, while GINES stands further in.
  for (const Case& c : std::initializer_list<Case>{
           {"BOB", false, 0, 1},
           {"bob", true, 0, 1},
           {"Bob", true, 2, -1},
           {"EXAMPLE.ORG", false, 1, 1},
           {"EXAMPLE.ORG", false, 2, -1},  // the gone contact is skipped, Cyd has no mail
           {"ACME", false, 0, 3},
           {"acme", true, 0, -1},
           {"555 %n", false, 0, 0},
           {"@0ENGINES", false, 0, 0},
           {"@0GINES", false, 0, -1},
       }) {
    TSGrep matcher;
    // Without case, the caller must upper-case the pattern itself; the false passed to
    // FindMatchingContact covers only the contact's side. Leaving out either half would make "Bob"
    // and "BOB" differ.
    matcher.SetPattern(c.case_sensitive ? c.pattern : SearchUpperCase(c.pattern));
    TTableUse contacts(Module().tblContacts);
    EXPECT_EQ(FindMatchingContact(matcher, *contacts, hints, c.start, c.case_sensitive), c.found)
        << c.pattern;
  }
  // A broken pattern is reported once and finds nothing.
  TSGrep matcher;
  std::vector<std::string> errors;
  // The handler is set before the pattern, as parsing can already report. The single error
  // expected below covers both parsing and searching.
  matcher.SetOnError([&](TSGrep&, const std::string& m) { errors.push_back(m); });
  matcher.SetPattern("\"open");
  TTableUse contacts(Module().tblContacts);
  EXPECT_EQ(FindMatchingContact(matcher, *contacts, hints, 0, false), -1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("(error) Parse_Quote: no close quote", 0), 0u) << errors[0];
}

TEST(ContactSearch, UpperCasingTouchesEveryLetter) {
  // Letters after "%" and a backslash are raised too, so pattern codes must work in upper case.
  // The literals are split because a hex escape would otherwise swallow the following d or D.
  EXPECT_EQ(SearchUpperCase("a%nb\\n\xC3\xA9z \xC5\x82\xC3\xB3" "d\xC5\xBA"),
            "A%NB\\N\xC3\x89Z \xC5\x81\xC3\x93" "D\xC5\xB9");
}

// A card with a long note before the one sought: every wildcard pattern goes on past it to
// the later cards.
TEST_F(ContactsPageTest, SearchGoesOnPastACardWithALongNote) {
  // The note grows by 10 characters a round to exactly 100000. It contains no h, which each
  // pattern below requires, so a match on this card would be wrong.
  std::string note;
  while (note.size() < 100000) note += "abc de fg ";
  TContactRow long_one{"Long", "Note"};
  long_one.Notes = note;
  std::vector<std::string> hints = {std::to_string(AddContact(long_one))};
  const std::vector<std::string> names = {"Carl", "Dora", "Emil", "Fred", "Gina", "Ivan"};
  for (const std::string& name : names)
    hints.push_back(std::to_string(AddContact({name.c_str(), "Lang"})));
  // A pattern is matched against one field at a time, so "*j*smith" needs the company "Jones &
  // Smith"; John and Smith are separate fields.
  hints.push_back(std::to_string(AddContact({"John", "Smith", "Jones & Smith"})));
  // One long card and six names come first, so John is at position 7.
  const int john = static_cast<int>(hints.size()) - 1;
  for (const char* pattern : {"smith", "*smith*", "*smith", "*j*smith", "%a%ah", "[s]mith*",
                              "{3}?th", "*?*?*?*?h"}) {
    SCOPED_TRACE(pattern);
    TSGrep matcher;
    std::vector<std::string> errors;
    matcher.SetOnError([&](TSGrep&, const std::string& m) { errors.push_back(m); });
    matcher.SetPattern(SearchUpperCase(pattern));
    TTableUse contacts(Module().tblContacts);
    EXPECT_EQ(FindMatchingContact(matcher, *contacts, hints, 0, false), john);
    EXPECT_TRUE(errors.empty());
  }
}

}  // namespace
