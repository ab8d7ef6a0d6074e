/*
 * Checks how a vCard's phones, addresses and other values reach a contact, first the placing rules
 * alone, then whole files. The placing tests turn the box indexes into a short text such as "h w c
 * f", so that a case reads as one line. The file tests write bytes into a temporary folder, load
 * them over a contact that already has values, and compare the fields, the messages and whether
 * the fields were filled before a message came. The last test saves contacts and loads them again,
 * which ties the exported types to the placing rules.
 */
#include "organizer/areas/contacts/contact_vcard.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "organizer/areas/contacts/vcard.h"

namespace {

// ---- placing phones and addresses ----

TzuPhoneRec Phone(const std::string& number, TzuPhoneAttributes types = {}) {
  // The number serves as a label: cases use "h" or "f2" so that the result shows which phone
  // landed where. Without types the phone asks for no box.
  TzuPhoneRec phone;
  phone.SetNumber(number);
  phone.SetAttributes(types);
  return phone;
}

TzuAddressRec Address(const std::string& street, TzuAddressAttributes types = {}) {
  // The street alone decides whether the address counts as empty here, since no other part is set.
  TzuAddressRec address;
  address.SetStreet(street);
  address.SetAttributes(types);
  return address;
}

// The numbers in the home, work, mobile and fax boxes, "-" for an empty box.
std::string PlacedPhones(const std::vector<TzuPhoneRec>& phones) {
  std::string placed;
  // The array is in box order, and -1, an empty box, must be tested before it is used as an index.
  // No piece is ever empty, as phones without a number are not placed, so an empty text reliably
  // means the first box.
  for (int index : PlaceCardPhones(phones))
    placed += (placed.empty() ? "" : " ") + (index < 0 ? "-" : phones[index].Number());
  return placed;
}

std::string PlacedAddresses(const std::vector<TzuAddressRec>& addresses) {
  std::string placed;
  for (int index : PlaceCardAddresses(addresses))
    placed += (placed.empty() ? "" : " ") + (index < 0 ? "-" : addresses[index].Street());
  return placed;
}

// Placing takes two passes: typed phones claim their own boxes first, then those left over fill
// home, work and mobile in that order. For CELL c1, CELL c2, WORK w, the first pass puts c1 in
// mobile and w in work; c2 then takes home, giving "c2 w c1 -". The fax box is not a spare one, so
// an untyped fourth number is dropped even while it is free.
TEST(ContactVCard, PhonesGoToTheBoxTheirTypesName) {
  const struct {
    const char* what;
    std::vector<TzuPhoneRec> phones;
    const char* placed;  // home work mobile fax
  } cases[] = {
      {"no types keep the card's order", {Phone("1"), Phone("2"), Phone("3")}, "1 2 3 -"},
      {"a fourth untyped number has no box", {Phone("1"), Phone("2"), Phone("3"), Phone("4")},
       "1 2 3 -"},
      {"each type to its box",
       {Phone("c", {zutCellular}), Phone("h", {zutHome}), Phone("w", {zutWork}), Phone("f", {zutFax})},
       "h w c f"},
      {"voice and preferred place nothing",
       {Phone("c", {zutCellular, zutVoice, zutPreferred}), Phone("w", {zutWork, zutVoice}),
        Phone("v", {zutVoice, zutPreferred})},
       "v w c -"},
      {"a work fax is a fax, a home cell a mobile",
       {Phone("wf", {zutWork, zutFax}), Phone("hc", {zutHome, zutCellular})}, "- - hc wf"},
      {"typed numbers take their boxes before untyped ones fill the rest",
       {Phone("u1"), Phone("u2", {zutPager}), Phone("h", {zutHome})}, "h u1 u2 -"},
      {"a second number of a type goes to a free box",
       {Phone("c1", {zutCellular}), Phone("c2", {zutCellular}), Phone("w", {zutWork})}, "c2 w c1 -"},
      {"a second fax takes a free voice box", {Phone("h", {zutHome}), Phone("f1", {zutFax}), Phone("f2", {zutFax})},
       "h f2 - f1"},
      {"a number finds no box when all are taken",
       {Phone("h", {zutHome}), Phone("w", {zutWork}), Phone("c", {zutCellular}),
        Phone("f1", {zutFax}), Phone("f2", {zutFax})},
       "h w c f1"},
      {"empty numbers are left out", {Phone("", {zutHome}), Phone("h2", {zutHome}), Phone("")},
       "h2 - - -"},
      {"nothing", {}, "- - - -"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlacedPhones(c.phones), c.placed) << c.what;
}

// The same two passes with two blocks. For o, i and a WORK address w, the first pass gives w the
// work block, o then takes home, and i finds nothing free: "o w". An empty HOME address claims no
// block, so home stays "-" when a WORK address follows it.
TEST(ContactVCard, AddressesGoToTheBlockTheirTypesName) {
  const struct {
    const char* what;
    std::vector<TzuAddressRec> addresses;
    const char* placed;  // home work
  } cases[] = {
      {"no types keep the card's order", {Address("a"), Address("b"), Address("c")}, "a b"},
      {"work before home", {Address("w", {zuaWork}), Address("h", {zuaHome, zuaPostal})}, "h w"},
      {"postal places nothing", {Address("p", {zuaPostal, zuaParcel}), Address("w", {zuaWork})}, "p w"},
      {"home wins over work on one address", {Address("hw", {zuaWork, zuaHome}), Address("x")}, "hw x"},
      {"a second home address goes to a free block",
       {Address("h1", {zuaHome}), Address("h2", {zuaHome})}, "h1 h2"},
      {"a third typed address finds its block",
       {Address("o"), Address("i", {zuaInternational}), Address("w", {zuaWork})}, "o w"},
      {"empty addresses are left out", {Address("", {zuaHome}), Address("w", {zuaWork})}, "- w"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlacedAddresses(c.addresses), c.placed) << c.what;
}

// ---- loading card files ----

// The fields a test looks at, by column name.
std::map<std::string, std::string> Fields(const TContactRecord& c) {
  // The keys are spelled like the columns, so some differ from the members: "Email4" for EMail4
  // and "Job_Position" for JobPosition. Gender and Business are not in the map and have to be
  // checked separately.
  return {{"FirstName", c.FirstName}, {"LastName", c.LastName}, {"Title", c.Title},
          {"CompanyName", c.CompanyName}, {"Job_Position", c.JobPosition},
          {"Address", c.Address}, {"City", c.City}, {"Zip", c.Zip}, {"Country", c.Country},
          {"Address2", c.Address2}, {"City2", c.City2}, {"Zip2", c.Zip2},
          {"Country2", c.Country2}, {"EMail1", c.EMail1}, {"EMail2", c.EMail2},
          {"EMail3", c.EMail3}, {"Email4", c.EMail4}, {"Phone1", c.Phone1},
          {"Phone2", c.Phone2}, {"Phone3", c.Phone3}, {"Phone4", c.Phone4},
          {"Web1", c.Web1}, {"Notes", c.Notes}};
}

// A contact already in the dialog when a card is loaded.
TContactRecord Existing() {
  // The old values make leftovers visible: a field the card does not mention must come out empty,
  // not "old home". EMail4 and Gender are the exceptions that survive a load, and Business starts
  // as true so that clearing it can be seen.
  TContactRecord c;
  c.FirstName = "Old";
  c.LastName = "Contact";
  c.CompanyName = "Old Co";
  c.Address = "9 Old Rd";
  c.Address2 = "8 Old Works";
  c.EMail3 = "old3@example.org";
  c.EMail4 = "old4@example.org";
  c.Phone1 = "old home";
  c.Phone2 = "old work";
  c.Phone3 = "old mobile";
  c.Phone4 = "old fax";
  c.Notes = "old notes";
  c.Gender = 2;
  c.Business = true;
  return c;
}

struct Told {
  std::string text;
  TMsgDlgType type;
  // Comparing whole vectors of messages needs this; it checks number, order, text and kind at
  // once.
  bool operator==(const Told&) const = default;
};

// GoogleTest finds this by its name and argument type, and prints a failed comparison as text
// instead of raw bytes.
void PrintTo(const Told& told, std::ostream* out) {
  *out << "{\"" << told.text << "\", kind " << static_cast<int>(told.type) << "}";
}

// Runs LoadContactVCardFile with callbacks that record instead of showing windows. Load starts a
// new record each time, so a test can load several files one after another, but must look at the
// results before the next load.
class ContactVCardFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.filePath(QString::fromStdString(name)).toStdString();
    // Binary mode keeps line ends and zero bytes as given. The stream is a temporary, so the file
    // is closed before the path is returned and read.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Loads the file into the existing contact; what the user was told goes to told_, each
  // message with the contact as it was when told.
  bool Load(const std::string& path, TContactRecord& contact) {
    // The flag told_after_fill_ is not reset here; it has a meaning only when told_ holds a
    // message from this load.
    told_.clear();
    filled_ = false;
    // A new card for each load keeps values of an earlier file out of this one.
    TzuVCard card;
    return LoadContactVCardFile(
        path, card, contact, [this] { filled_ = true; },
        [this](const std::string& text, TMsgDlgType type) {
          told_.push_back({text, type});
          // LoadContactVCardFile must call filled before it tells of a cut-off card or several
          // cards. Copying the flag at the moment of the message captures that order, which could
          // not be seen after the load.
          told_after_fill_ = filled_;
        });
  }

  // The folder and the files in it are removed when the test's fixture is destroyed.
  QTemporaryDir folder_;
  std::vector<Told> told_;
  bool filled_ = false;
  bool told_after_fill_ = false;
};

// Cards as address books and phones export them: each value lands in its field, and the
// user hears about files that are no card, cut off or hold several.
TEST_F(ContactVCardFile, CardsOfOtherAddressBooksLandInTheirFields) {
  // The word BEGIN without ":VCARD" must not pass for the start of a card.
  std::string binary = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(3, '\0') + "BEGIN";
  // The factor is odd, so 256 steps in a row yield each byte value once; 2048 steps give each of
  // them eight times, line ends and zeros included. The data is the same in every run.
  for (int i = 0; i < 2048; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  const std::vector<Told> none;
  // All three files without a card expect this same single error.
  const std::vector<Told> no_card = {{kNoVCardText, TMsgDlgType::mtError}};
  struct Case {
    const char* what;
    std::string text;
    bool loaded;
    std::vector<Told> told;
    // Fields not listed are not compared, so a case names the ones it is about. The files without
    // a card list the complete Fields(Existing()), which demands that nothing in the map changed.
    std::map<std::string, std::string> fields;  // the fields to check after the load
  };
  // The typed cases list phones and addresses out of box order, so placing by position would fail:
  // in the 2.1 card the WORK address comes first but belongs in Address2, and "WORK;FAX" goes to
  // Phone4 because fax is tested before work. The 4.0 numbers lose their "tel:" prefix. In "cut
  // off and followed by another card" the second BEGIN ends the first card, so the file counts two
  // cards and is incomplete; both texts arrive in one message, and the warning kind wins over
  // information.
  const Case cases[] = {
      {"2.1 with quoted-printable UTF-8",
       "BEGIN:VCARD\r\n"
       "VERSION:2.1\r\n"
       "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;Herr;\r\n"
       "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
       "TEL;CELL;PREF:+49 170 1111\r\n"
       "TEL;HOME:+49 30 2222\r\n"
       "TEL;WORK;VOICE:+49 30 3333\r\n"
       "TEL;WORK;FAX:+49 30 4444\r\n"
       "ADR;WORK;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Friedrichstra=C3=9Fe 1;Berlin;;10117;=\r\n"
       "Deutschland\r\n"
       "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Gartenweg 2;K=C3=B6ln;;50667;Deutschland\r\n"
       "EMAIL;PREF;INTERNET:j@example.de\r\n"
       "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gr=C3=BC=C3=9Fe an alle=0D=0AZweite Zeile\r\n"
       "BDAY:19700101\r\n"
       "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"
       " /9j/4AAQSkZJRgABAQEASABIAAD\r\n"
       " /2wBDAAMCAgMCAgMDAwMEAwMEBQ\r\n"
       "\r\n"
       "END:VCARD\r\n",
       true, none,
       {{"FirstName", "Jürgen"}, {"LastName", "Müller"}, {"Title", "Herr"},
        {"Phone1", "+49 30 2222"}, {"Phone2", "+49 30 3333"}, {"Phone3", "+49 170 1111"},
        {"Phone4", "+49 30 4444"}, {"Address", "Gartenweg 2"}, {"City", "Köln"}, {"Zip", "50667"},
        {"Address2", "Friedrichstraße 1"}, {"City2", "Berlin"}, {"Country2", "Deutschland"},
        {"EMail1", "j@example.de"}, {"EMail3", ""}, {"Email4", "old4@example.org"},
        {"Notes", "Grüße an alle\nZweite Zeile"}}},
      {"3.0 as a phone exports it",
       "BEGIN:VCARD\n"
       "VERSION:3.0\n"
       "PRODID:-//Phone//Contacts//EN\n"
       "N:Lee;Ann;;Dr.;\n"
       "FN:Dr. Ann Lee\n"
       "ORG:Lee & Co\\, Ltd;\n"
       "TITLE:Partner\n"
       "item1.TEL;type=CELL;type=VOICE;type=pref:+1 555 0101\n"
       "TEL;TYPE=HOME,VOICE:+1 555 0102\n"
       "TEL;TYPE=WORK;TYPE=VOICE:+1 555 0103\n"
       "TEL;TYPE=WORK,FAX:+1 555 0104\n"
       "item2.ADR;TYPE=WORK:;;1 Market St\\, Floor 3;San Francisco;CA;94105;USA\n"
       "item2.X-ABLabel:Office\n"
       "ADR;TYPE=HOME,PREF:;;22 Oak Ave;Oakland;CA;94601;USA\n"
       "EMAIL;TYPE=INTERNET,HOME:ann@home.example\n"
       "NOTE:Met at the fair\\; likes tea\\nCall after 6\n"
       "BDAY:1980-05-05\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD\n"
       " /2wBDAAMCAgMCAgMDAwMEAwMEBQ\n"
       "END:VCARD\n",
       true, none,
       {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Title", "Dr."}, {"CompanyName", "Lee & Co, Ltd"},
        {"Job_Position", "Partner"}, {"Phone1", "+1 555 0102"}, {"Phone2", "+1 555 0103"},
        {"Phone3", "+1 555 0101"}, {"Phone4", "+1 555 0104"}, {"Address", "22 Oak Ave"},
        {"City", "Oakland"}, {"Address2", "1 Market St, Floor 3"}, {"City2", "San Francisco"},
        {"Zip2", "94105"}, {"EMail1", "ann@home.example"},
        {"Notes", "Met at the fair; likes tea\nCall after 6"}}},
      {"4.0",
       "BEGIN:VCARD\r\n"
       "VERSION:4.0\r\n"
       "FN:Grace Hopper\r\n"
       "N:Hopper;Grace;;;\r\n"
       "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-0201\r\n"
       "TEL;VALUE=uri;PREF=1;TYPE=\"cell,voice\":tel:+1-555-0202\r\n"
       "TEL;TYPE=fax:tel:+1-555-0203\r\n"
       "TEL;TYPE=work:+1-555-0204\r\n"
       "ADR;TYPE=work;LABEL=\"1 Navy Way\\nArlington\":;;1 Navy Way;Arlington;VA;22201;USA\r\n"
       "ADR;TYPE=home:;;5 Elm St;Arlington;VA;22202;USA\r\n"
       "GENDER:F\r\n"
       "ANNIVERSARY:19300615\r\n"
       "END:VCARD\r\n",
       true, none,
       {{"FirstName", "Grace"}, {"LastName", "Hopper"}, {"Phone1", "+1-555-0201"},
        {"Phone2", "+1-555-0204"}, {"Phone3", "+1-555-0202"}, {"Phone4", "+1-555-0203"},
        {"Address", "5 Elm St"}, {"Zip", "22202"}, {"Address2", "1 Navy Way"}, {"Zip2", "22201"},
        {"CompanyName", ""}, {"Notes", ""}}},
      {"no types (an older copy's export)",
       "BEGIN:VCARD\r\nVERSION:1.2\r\nN:Byron;Ada;;;\r\nADR:;;1 Main St;London;;N1;UK\r\n"
       "ADR:;;2 Works Rd;Leeds;;LS1;UK\r\nTEL:111\r\nTEL:222\r\nTEL:333\r\nEND:VCARD\r\n",
       true, none,
       {{"LastName", "Byron"}, {"Address", "1 Main St"}, {"Address2", "2 Works Rd"},
        {"Phone1", "111"}, {"Phone2", "222"}, {"Phone3", "333"}, {"Phone4", ""}}},
      {"three cards",
       "BEGIN:VCARD\nVERSION:3.0\nN:One;Ann\nTEL;TYPE=WORK:1\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nN:Two;Bob\nTEL;TYPE=HOME:2\nTEL:3\nEMAIL:bob@two\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nN:Three\nEND:VCARD\n",
       true, {{SeveralVCardsText(3), TMsgDlgType::mtInformation}},
       {{"LastName", "One"}, {"Phone1", ""}, {"Phone2", "1"}, {"Phone3", ""}, {"EMail1", ""}}},
      {"cut off",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;Carl\r\nTEL;TYPE=CELL:5\r\nNOTE:half a no",
       true, {{kIncompleteVCardText, TMsgDlgType::mtWarning}},
       {{"LastName", "Cut"}, {"Phone1", ""}, {"Phone3", "5"}, {"Notes", "half a no"}}},
      {"cut off and followed by another card",
       "BEGIN:VCARD\nVERSION:2.1\nN:One\nTEL;HOME:1\nBEGIN:VCARD\nVERSION:2.1\nN:Two\nTEL;WORK:2\nEND:VCARD\n",
       true,
       {{std::string(kIncompleteVCardText) + "\n\n" + SeveralVCardsText(2), TMsgDlgType::mtWarning}},
       {{"LastName", "One"}, {"Phone1", "1"}, {"Phone2", ""}}},
      {"binary", binary, false, no_card, Fields(Existing())},
      {"plain text", "Shopping list\r\nN:Milk\r\nTEL:5\r\n", false, no_card, Fields(Existing())},
      {"empty", "", false, no_card, Fields(Existing())},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TContactRecord contact = Existing();
    // The counter gives each case a file of its own.
    EXPECT_EQ(Load(Write("card" + std::to_string(n++) + ".vcf", c.text), contact), c.loaded);
    EXPECT_EQ(told_, c.told);
    // The fill callback must run exactly when a card was loaded, so the dialog is not refreshed
    // for a rejected file.
    EXPECT_EQ(filled_, c.loaded);
    // With a loaded card the message has to come after the fill; with a rejected file there was no
    // fill, so the flag must be false.
    if (!told_.empty()) {
      EXPECT_EQ(told_after_fill_, c.loaded) << "told before the fields were filled";
    }
    const std::map<std::string, std::string> fields = Fields(contact);
    // A misspelled field name makes at() throw, so the test fails instead of comparing with an
    // empty text.
    for (const auto& [field, value] : c.fields) EXPECT_EQ(fields.at(field), value) << field;
    // Loading a card keeps the gender and unticks the business box.
    EXPECT_EQ(contact.Gender, 2);
    // Existing() has Business set to true: a rejected file leaves it, a loaded card turns it off.
    EXPECT_EQ(contact.Business, !c.loaded);
  }
}

TEST_F(ContactVCardFile, AFileThatCannotBeReadIsReportedAndChangesNothing) {
  TContactRecord contact = Existing();
  // No file of this name is written, so LoadFromFile throws and the exception becomes a message.
  // The check covers the file name and the fixed words after it, as the reason that follows comes
  // from the exception.
  EXPECT_FALSE(Load(folder_.filePath("missing.vcf").toStdString(), contact));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].type, TMsgDlgType::mtError);
  EXPECT_NE(told_[0].text.find("missing.vcf cannot be read"), std::string::npos) << told_[0].text;
  // The whole record is compared here, not just the fields in the map.
  EXPECT_EQ(contact, Existing());
}

// Our own files: still our line format, and each phone and address read back into the box
// it was written from, also when the boxes before it are empty.
TEST_F(ContactVCardFile, OwnExportsComeBackIntoTheBoxesTheyCameFrom) {
  TContactRecord sparse;
  sparse.LastName = "Sparse";
  sparse.CompanyName = "Acme, North";
  // Home and mobile are left empty on purpose. Without types in the export, 222 would be the first
  // number and land in the home box; "TEL;WORK" brings it back to Phone2, and the lone second
  // address depends on its type in the same way.
  sparse.Phone2 = "222";
  sparse.Phone4 = "444";
  sparse.Address2 = "2 Works Rd";
  sparse.City2 = "Leeds";
  TContactRecord full = Existing();
  // Business and EMail3 are cleared by a load whatever they held, so they must be empty beforehand
  // for the comparison of whole records to hold.
  full.Business = false;
  full.EMail3 = "";
  full.Notes = "one line";
  for (const TContactRecord& contact : {sparse, full}) {
    SCOPED_TRACE(contact.LastName);
    TzuVCard card;
    SaveContactToVCard(contact, card);
    const std::string path = folder_.filePath("own.vcf").toStdString();
    card.SaveToFile(path);
    TContactRecord back;
    // The export carries neither EMail4 nor Gender, and a load leaves both alone. Presetting them
    // lets the whole record be compared.
    back.EMail4 = contact.EMail4;
    back.Gender = contact.Gender;
    EXPECT_TRUE(Load(path, back));
    // A message here would mean that our own file was read as incomplete or as several cards.
    EXPECT_TRUE(told_.empty());
    EXPECT_EQ(back, contact);
  }
  // Both rounds write to the same path, so the file now holds the second contact, full. Binary
  // mode lets the comparison see the real line ends.
  std::ifstream file(folder_.filePath("own.vcf").toStdString(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Pins the export byte for byte: the order of the lines, CRLF ends and the types that placing
  // relies on. Empty values such as the title and first mail address get no line of their own, and
  // EMail4 is absent although it is set.
  EXPECT_EQ(text,
            "BEGIN:VCARD\r\n"
            "VERSION:1.2\r\n"
            "N:Contact;Old;;;\r\n"
            "ADR;HOME:;;9 Old Rd;;;;\r\n"
            "ADR;WORK:;;8 Old Works;;;;\r\n"
            "TEL;HOME:old home\r\n"
            "TEL;WORK:old work\r\n"
            "TEL;CELL:old mobile\r\n"
            "TEL;FAX:old fax\r\n"
            "ORG:Old Co;\r\n"
            "NOTE:one line\r\n"
            "END:VCARD\r\n");
}

}  // namespace
