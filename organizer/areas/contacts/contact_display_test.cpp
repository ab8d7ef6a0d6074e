/*
 * Checks the display rules of the contacts area with tables of cases, each row holding an input
 * and its expected result. The rules need no window or database; only the card test uses another
 * object, a card item that is filled and then read back. The tests also fix how the rules meet:
 * the captions made for cards without names or company are fed to the letter rules again, and
 * those must still give a letter or tab. Rows at the edges, such as modes 0 and 4 or empty texts,
 * guard the fallbacks.
 */
#include "organizer/areas/contacts/contact_display.h"

#include <gtest/gtest.h>

#include <string>

#include "organizer/controls/contacts_table_items.h"

namespace {

// First and last name differ from each other and from the company, so a swapped field shows in
// every mode. Modes 0 and 4 lie just outside the valid range on either side.
TEST(ContactDisplay, CaptionsLinesAndLabelsOfEachSortMode) {
  const TContactNames ada{"Ada", "Byron", "Engines Ltd"};
  struct Case {
    int mode;
    const char *label, *caption, *first_name, *first_value, *header1, *detail1, *header2, *detail2;
  };
  for (const Case& c : std::initializer_list<Case>{
           {1, "LAST", "Byron, Ada", "Company:", "Engines Ltd", "Name:", "Ada Byron", "Company:", "Engines Ltd"},
           {2, "FIRST", "Ada Byron", "Company:", "Engines Ltd", "Name:", "Ada Byron", "Company:", "Engines Ltd"},
           {3, "COMPANY", "Engines Ltd", "Name:", "Ada Byron", "Company:", "Engines Ltd", "Name:", "Ada Byron"},
           {0, "", "", "", "", "", "", "", ""},
           {4, "", "", "", "", "", "", "", ""},
       }) {
    // Adds the mode to each failure message, since all rows share the same checks.
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(ContactSortLabel(c.mode), c.label);
    EXPECT_EQ(ContactCardCaption(c.mode, ada), c.caption);
    const TCardLine first = ContactFirstSubItem(c.mode, ada);
    EXPECT_EQ(first.Name, c.first_name);
    EXPECT_EQ(first.Value, c.first_value);
    const TContactDetailLines lines = ContactDetailLines(c.mode, ada);
    EXPECT_EQ(lines.Header1, c.header1);
    EXPECT_EQ(lines.Detail1, c.detail1);
    EXPECT_EQ(lines.Header2, c.header2);
    EXPECT_EQ(lines.Detail2, c.detail2);
  }
}

TEST(ContactDisplay, CardsLeaveOutEmptyLinesAndCarryTheIDAsHint) {
  TContactCardRow row;
  row.ID = 42;
  // No company here and no Phone2 below: both lines must be missing from the card, not present
  // with an empty value.
  row.Names = {"Ada", "Byron", ""};
  row.JobPosition = "Analyst";
  row.Phone1 = "555 1234";
  row.EMail1 = "ada@example.org";
  TKWContactsTableItem card;
  FillContactCard(card, 1, row, false);
  EXPECT_EQ(card.Caption(), "Byron, Ada");
  EXPECT_EQ(card.Hint(), "42");
  // The colon belongs to the name of a line and the "=" comes from the list, hence
  // "Position:=Analyst". The order is that of the SetValue calls.
  EXPECT_EQ(card.SubItems().Text(), "Position:=Analyst\nPhone1:=555 1234\nEmail:=ada@example.org\n");

  // In mode 3 a contact without company has an empty caption in the main table and a single
  // blank in the all-contacts window.
  TKWContactsTableItem main_card, all_card;
  FillContactCard(main_card, 3, row, false);
  FillContactCard(all_card, 3, row, true);
  EXPECT_EQ(main_card.Caption(), "");
  EXPECT_EQ(all_card.Caption(), " ");
  // The blank replaces the caption only; in mode 3 the first line still carries the person's name.
  EXPECT_EQ(all_card.SubItems().Values("Name:"), "Ada Byron");
}

// Accented captions are given as UTF-8 bytes. Some literals are split in two, as in "\xB1" "ez",
// because a hex escape takes in every hex digit that follows and would swallow the "e". Keep the
// split when adding names that go on with a to f or a digit.
TEST(ContactDisplay, KeyLettersOfTheMainTable) {
  struct Case {
    const char* caption;
    char letter;
  };
  for (const Case& c : std::initializer_list<Case>{{"Byron, Ada", 'B'},
                                                   {"byron, ada", 'B'},
                                                   {"  zeta", 'Z'},
                                                   {", ", 'A'},  // mode 1 without names
                                                   {"", 'A'},
                                                   {"3M Company", 'A'},
                                                   {"[brackets]", 'A'},
                                                   // accented initials under their letter
                                                   {"\xC3\x89mile", 'E'},
                                                   {"\xC3\x91\xC3\xBA\xC3\xB1" "ez, J\xC3\xBCrgen", 'N'},
                                                   {"\xC3\xB1" "andu", 'N'},
                                                   {" \xC3\x96zt\xC3\xBCrk", 'O'},
                                                   {"\xC5\x81ukasz", 'L'},
                                                   {"\xC3\x86rø", 'A'},
                                                   // other scripts and letters without a
                                                   // plain one beneath, as non-letters
                                                   {"\xD0\x96\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2", 'A'},
                                                   {"\xCE\xA9mega", 'A'},
                                                   {"\xC3\x9E\xC3\xB3r", 'A'},
                                                   {"\xE6\x9D\x8E", 'A'}})
    EXPECT_EQ(ContactKeyLetter(c.caption), c.letter) << c.caption;
}

// Unlike the key letter, the tab is taken from the untrimmed caption: " Zeta" and the lone blank
// that stands for an empty caption both give 1. Accented initials count as their plain letter, so
// the rows for N and L expect 14 and 12.
TEST(ContactDisplay, LetterTabOfACardChosenInTheAllContactsWindow) {
  struct Case {
    const char* caption;
    int tab;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Byron, Ada", 2}, {"zeta", 26}, {"a", 1}, {" Zeta", 1}, {" ", 1}, {"", 1}, {"9 lives", 1},
           {"\xC3\x91\xC3\xBA\xC3\xB1" "ez", 14}, {"\xC5\x82\xC3\xB3" "d\xC5\xBA", 12},
           {" \xC3\x96z", 1}, {"\xD0\x96\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2", 1}})
    EXPECT_EQ(ShowAllLetterTab(c.caption), c.tab) << c.caption;
}

TEST(ContactDisplay, FilterRule) {
  struct Case {
    TContactFilter filter;
    bool business;
    bool in_categories;
    bool passes;
  };
  // The values stand in the order Filtered, BusinessOnly, PrivateOnly, Categories. This one has
  // criteria that the contact in its row fails on both counts, so only the switched-off filter can
  // let it pass.
  const TContactFilter off{false, true, false, "1,2"};
  const TContactFilter business{true, true, false, ""};
  const TContactFilter personal{true, false, true, ""};
  const TContactFilter categories{true, false, false, "1,2"};
  // Joins two conditions; its three rows meet both, then miss the business one, then the category
  // one, to show that neither makes up for the other.
  const TContactFilter business_in{true, true, false, "3"};
  // Where a filter has no categories, in_categories is false in some rows that pass: it must not
  // count then. In the row where a business contact meets the personal filter it is true and must
  // not help.
  for (const Case& c : std::initializer_list<Case>{
           {off, false, false, true},  // stored criteria are ignored while off
           {business, true, false, true},
           {business, false, true, false},
           {personal, false, false, true},
           {personal, true, true, false},
           {categories, true, true, true},
           {categories, false, false, false},
           {business_in, true, true, true},
           {business_in, false, true, false},
           {business_in, true, false, false},
           {TContactFilter{true, false, false, ""}, false, false, true},
       })
    EXPECT_EQ(ContactPassesFilter(c.filter, c.business, c.in_categories), c.passes)
        << c.filter.Filtered << c.filter.BusinessOnly << c.filter.PrivateOnly << " '"
        << c.filter.Categories << "' " << c.business << c.in_categories;
}

TEST(ContactDisplay, LinkAddresses) {
  EXPECT_EQ(ContactMailURL(""), "");
  EXPECT_EQ(ContactMailURL("ada@example.org"), "mailto:ada@example.org");
  // Nothing in an address may start a query (headers, bodies, attachments) or a fragment.
  EXPECT_EQ(ContactMailURL("ada@example.org?attach=/etc/passwd"),
            "mailto:ada@example.org%3Fattach=/etc/passwd");
  // Blank, "#" and "%" are 0x20, 0x23 and 0x25, which gives %20, %23 and %25.
  EXPECT_EQ(ContactMailURL("a b#c%d"), "mailto:a%20b%23c%25d");

  struct Case {
    const char* text;
    const char* url;
  };
  // The port row guards the digit test after the colon: without it "example.org" would be read as
  // a scheme and the address refused. An empty result stands for a link that is not opened, which
  // takes in mailto: here, as that has a function of its own.
  for (const Case& c : std::initializer_list<Case>{
           {"", ""},
           {"www.example.org", "http://www.example.org"},
           {"example.org/a?b=c", "http://example.org/a?b=c"},
           {"example.org:8080/x", "http://example.org:8080/x"},
           {"http://example.org", "http://example.org"},
           {"HTTPS://example.org", "HTTPS://example.org"},
           {"ftp://files.example.org", "ftp://files.example.org"},
           {"file:///etc/passwd", ""},
           {"javascript:alert(1)", ""},
           {"mailto:ada@example.org", ""},
           {"smb://server/share", ""},
       })
    EXPECT_EQ(ContactWebURL(c.text), c.url) << c.text;
}

}  // namespace
