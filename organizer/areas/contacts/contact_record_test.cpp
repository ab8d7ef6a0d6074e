/*
 * Checks the name rule and the way a contact record travels through a vCard. The sample record
 * from Full() is saved into a card, which is then inspected, loaded straight back, or first passed
 * through its text lines. The expected records spell out what a load changes besides copying:
 * third e-mail and business mark are reset, while the fourth e-mail and the gender stay as the
 * target had them.
 */
#include "organizer/areas/contacts/contact_record.h"

#include <gtest/gtest.h>

#include "organizer/areas/contacts/vcard.h"

namespace {

// The four phone numbers and the four e-mail addresses all differ, so a value that lands in the
// wrong box fails the comparison.
TContactRecord Full() {
  TContactRecord c;
  c.Title = "Dr.";
  c.FirstName = "Ada";
  c.LastName = "Byron";
  c.CompanyName = "Engines Ltd";
  c.JobPosition = "Analyst";
  c.Business = true;
  c.Gender = 2;
  c.Address = "1 Main St";
  c.City = "London";
  c.State = "LDN";
  c.Country = "UK";
  c.Zip = "N1";
  c.Address2 = "2 Works Rd";
  c.City2 = "Leeds";
  c.State2 = "WY";
  c.Country2 = "UK";
  c.Zip2 = "LS1";
  c.EMail1 = "ada@example.org";
  c.EMail2 = "ada@work.example.org";
  c.EMail3 = "third@example.org";
  c.EMail4 = "fourth@example.org";
  c.Phone1 = "111";
  c.Phone2 = "222";
  c.Phone3 = "333";
  c.Phone4 = "444";
  c.Web1 = "www.example.org";
  c.Web2 = "http://work.example.org";
  c.Notes = "first line\nsecond line";
  return c;
}

TEST(ContactRecord, NeedsAFirstNameLastNameOrCompany) {
  TContactRecord c;
  EXPECT_FALSE(ContactHasName(c));
  // Blanks and tabs alone must count as empty.
  c.FirstName = "  ";
  c.LastName = "\t";
  EXPECT_FALSE(ContactHasName(c));
  // Each of the three fields is tried on its own in a fresh record, to show that one is enough.
  for (auto member : {&TContactRecord::FirstName, &TContactRecord::LastName, &TContactRecord::CompanyName}) {
    TContactRecord one;
    one.*member = "x";
    EXPECT_TRUE(ContactHasName(one));
  }
}

TEST(ContactRecord, SavingAVCardWritesTheNotesAsCommentAndLeavesTheRestOut) {
  TzuVCard card;
  SaveContactToVCard(Full(), card);
  EXPECT_EQ(card.Identification().Name().Prefix(), "Dr.");
  EXPECT_EQ(card.Identification().Name().GivenName(), "Ada");
  EXPECT_EQ(card.Identification().Name().FamilyName(), "Byron");
  EXPECT_EQ(card.BusinessInfo().Company().Name(), "Engines Ltd");
  EXPECT_EQ(card.BusinessInfo().Title(), "Analyst");
  EXPECT_EQ(card.DeliveryInfo().Address2().Locality(), "Leeds");
  EXPECT_EQ(card.TelecomInfo().Phone3().Number(), "333");
  EXPECT_EQ(card.ExplanatoryInfo().Comment().Count(), 2);
  EXPECT_EQ(card.ExplanatoryInfo().Comment()[1], "second line");
  // The card's text form is searched, so an address would be found under whatever property it was
  // written.
  const std::string text = card.Lines().Text();
  for (const char* absent : {"third@", "fourth@"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_NE(text.find("TEL;FAX:444"), std::string::npos);
}

TEST(ContactRecord, LoadingAVCardEmptiesThirdMailAndFaxAndKeepsFourthMailAndGender) {
  TContactRecord without_fax = Full();
  without_fax.Phone4 = "";
  TzuVCard card;
  SaveContactToVCard(without_fax, card);
  // Starts with leftovers in the fields under test: the load must wipe the old third e-mail and
  // fax, and must keep the fourth e-mail and gender 1 and not take the 2 of the saved record.
  TContactRecord other;
  other.EMail3 = "old3@example.org";
  other.EMail4 = "old4@example.org";
  other.Phone4 = "old fax";
  other.Gender = 1;
  other.Business = true;
  LoadContactFromVCard(card, other);
  TContactRecord expected = without_fax;
  expected.EMail3 = "";
  expected.EMail4 = "old4@example.org";
  expected.Gender = 1;
  expected.Business = false;
  EXPECT_EQ(other, expected);
}

// Our card format joins the lines of a note with blanks when it reads them back.
TEST(ContactRecord, CardsRoundTripThroughTheirFileForm) {
  TzuVCard card;
  SaveContactToVCard(Full(), card);
  TzuVCard read;
  read.ReadFromLines(card.Lines());
  // Filled beforehand because the card does not carry the fourth e-mail and the gender; they can
  // equal the expected values only if the load leaves them alone.
  TContactRecord back = Full();
  LoadContactFromVCard(read, back);
  TContactRecord expected = Full();
  expected.EMail3 = "";
  expected.Business = false;
  expected.Notes = "first line second line";
  EXPECT_EQ(back, expected);
}

}  // namespace
