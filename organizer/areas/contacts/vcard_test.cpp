/*
 * Checks that TzuVCard turns contact cards into vCard text and back, using in-memory streams for
 * nearly every case. Written and Read are the two directions; tests compare exact text, single
 * fields, or the result of chaining both. Text marked VERSION:1.2 or carrying no version follows
 * the program's own simple line rules, while 2.1, 3.0 and 4.0 cards bring encodings, escapes and
 * folding. Later tests feed cut-off, binary, huge and random input, and the last one goes through
 * real files in a temporary folder.
 */
#include "organizer/areas/contacts/vcard.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/core/random.h"

namespace {

// Takes the stream's raw bytes, so comparisons also cover the CRLF line ends and the UTF-8 form of
// names such as Zoë.
std::string Written(const TzuVCard& card) {
  TMemoryStream stream;
  card.WriteToStream(stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// The stream is not rewound between the write and the read, so this relies on ReadFromStream
// taking the whole content. The read's result is dropped here; the frame test calls ReadFromStream
// itself to check it.
TzuVCard Read(const std::string& text) {
  TMemoryStream stream;
  // The length is passed explicitly because the binary and random inputs contain zero bytes, which
  // must count as content.
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  TzuVCard card;
  card.ReadFromStream(stream);
  return card;
}

// Copies the list into a vector so that gtest can compare it and print both sides on a mismatch.
std::vector<std::string> CommentOf(const TzuVCard& card) {
  std::vector<std::string> lines;
  const TStringList& comment = card.ExplanatoryInfo().Comment();
  for (int i = 0; i < comment.Count(); ++i) lines.push_back(comment[i]);
  return lines;
}

// A card with every field filled.
TzuVCard FullCard() {
  TzuVCard card;
  // The reference points into the card, so the setters below change the card itself.
  TzuNameRec& name = card.Identification().Name();
  name.SetFamilyName("King");
  name.SetGivenName("Zoë");
  name.SetAdditionalNames("Augusta");
  name.SetPrefix("Dr.");
  name.SetSuffix("PhD");
  card.Identification().SetFormattedName("Dr. Zoë King");
  // The first address is built apart and handed over whole, the second is filled in place, so both
  // ways of setting one are used.
  TzuAddressRec home;
  home.SetAttributes({zuaHome, zuaPostal});
  home.SetPOAddress("PO 1");
  home.SetExtendedAddress("Flat 2");
  home.SetStreet("12 Main St");
  home.SetLocality("Springfield");
  home.SetRegion("IL");
  home.SetPostalCode("62701");
  home.SetCountry("USA");
  card.DeliveryInfo().SetAddress1(home);
  card.DeliveryInfo().Address2().SetStreet("1 Work Rd");
  card.DeliveryInfo().Address2().SetLocality("Shelbyville");
  card.TelecomInfo().Phone1().SetAttributes({zutVoice, zutWork});
  card.TelecomInfo().Phone1().SetNumber("+1 555 0100");
  card.TelecomInfo().Phone2().SetAttributes({zutCellular});
  card.TelecomInfo().Phone2().SetNumber("555-0101");
  // Phone3 has no attributes, which must give a bare TEL: line without parameters.
  card.TelecomInfo().Phone3().SetNumber("555-0102");
  card.TelecomInfo().Email1().SetEmailType(zueInternet);
  card.TelecomInfo().Email1().SetAddress("zoe@example.com");
  // Email2 keeps the default type; the writer marks that with an empty parameter, EMAIL;:.
  card.TelecomInfo().Email2().SetAddress("zoe@home.example");
  card.BusinessInfo().Company().SetName("Analytical Engines");
  card.BusinessInfo().Company().SetAUnit("Research");
  card.BusinessInfo().SetTitle("Director");
  card.BusinessInfo().SetRole("Programmer");
  // Only one comment line here: reading joins several lines into one, so a second would break the
  // equality in the round-trip test. Tests that need more add them themselves.
  card.ExplanatoryInfo().Comment().Add("Met at the fair");
  card.ExplanatoryInfo().SetURL1("http://example.com/zoe");
  card.ExplanatoryInfo().SetURL2("http://example.org");
  return card;
}

TEST(VCardTest, FullCardIsWrittenLineForLine) {
  TzuVCard card = FullCard();
  card.ExplanatoryInfo().Comment().Add("Likes engines");
  // Attributes come out in a fixed order whatever order the setter listed: {zuaHome, zuaPostal}
  // gives ADR;POSTAL;HOME. An address keeps its six semicolons even when parts are empty, so in
  // ADR:;;1 Work Rd;Shelbyville;;; the street is still the third part. The second comment line
  // follows NOTE as a continuation indented by two blanks.
  EXPECT_EQ(Written(card),
            "BEGIN:VCARD\r\n"
            "VERSION:1.2\r\n"
            "FN:Dr. Zoë King\r\n"
            "N:King;Zoë;Augusta;Dr.;PhD\r\n"
            "ADR;POSTAL;HOME:PO 1;Flat 2;12 Main St;Springfield;IL;62701;USA\r\n"
            "ADR:;;1 Work Rd;Shelbyville;;;\r\n"
            "TEL;WORK;VOICE:+1 555 0100\r\n"
            "TEL;CELL:555-0101\r\n"
            "TEL:555-0102\r\n"
            "EMAIL;INTERNET:zoe@example.com\r\n"
            "EMAIL;:zoe@home.example\r\n"
            "ORG:Analytical Engines;Research\r\n"
            "TITLE:Director\r\n"
            "ROLE:Programmer\r\n"
            "NOTE:Met at the fair\r\n"
            "  Likes engines\r\n"
            "URL:http://example.com/zoe\r\n"
            "URL:http://example.org\r\n"
            "END:VCARD\r\n");
}

// Starts from a full card so that a field missed by Clear would show up as an extra line.
TEST(VCardTest, EmptyCardHasOnlyItsFrame) {
  TzuVCard card = FullCard();
  card.Clear();
  EXPECT_EQ(Written(card), "BEGIN:VCARD\r\nVERSION:1.2\r\nEND:VCARD\r\n");
  EXPECT_EQ(Written(Read(Written(card))), Written(card));
}

TEST(VCardTest, EveryFieldSurvivesARoundTrip) {
  const TzuVCard card = FullCard();
  const TzuVCard back = Read(Written(card));
  // Comparing section by section shows which part was lost; the text comparison at the end covers
  // the card as a whole.
  EXPECT_EQ(back.Identification(), card.Identification());
  EXPECT_EQ(back.DeliveryInfo(), card.DeliveryInfo());
  EXPECT_EQ(back.TelecomInfo(), card.TelecomInfo());
  EXPECT_EQ(back.BusinessInfo(), card.BusinessInfo());
  EXPECT_EQ(back.ExplanatoryInfo(), card.ExplanatoryInfo());
  EXPECT_EQ(Written(back), Written(card));

  // Every attribute of each type table, one at a time.
  for (int t = 0; t < kAddressTypeCount; ++t) {
    // A fresh card for each value keeps attributes of earlier rounds from hiding one that is not
    // written or not recognised.
    TzuVCard one;
    one.DeliveryInfo().Address1().SetAttributes({static_cast<TzuAddressType>(t)});
    one.DeliveryInfo().Address1().SetCountry("X");
    EXPECT_EQ(Read(Written(one)).DeliveryInfo(), one.DeliveryInfo()) << t;
  }
  for (int t = 0; t < kPhoneTypeCount; ++t) {
    TzuVCard one;
    one.TelecomInfo().Phone3().SetAttributes({static_cast<TzuPhoneType>(t)});
    one.TelecomInfo().Phone3().SetNumber("1");
    // The text does not say which numbered field a phone came from, so a lone Phone3 comes back as
    // Phone1.
    EXPECT_EQ(Read(Written(one)).TelecomInfo().Phone1(), one.TelecomInfo().Phone3()) << t;
  }
  for (int t = 0; t < kEmailTypeCount; ++t) {
    TzuVCard one;
    one.TelecomInfo().Email1().SetEmailType(static_cast<TzuEmailType>(t));
    one.TelecomInfo().Email1().SetAddress("a@b");
    EXPECT_EQ(Read(Written(one)).TelecomInfo(), one.TelecomInfo()) << t;
  }
}

TEST(VCardTest, AssignCopiesAndSettersNeverShareObjects) {
  const TzuVCard card = FullCard();
  TzuVCard copy;
  copy.Assign(card);
  EXPECT_EQ(Written(copy), Written(card));
  TzuNameRec name;
  name.SetFamilyName("Other");
  copy.Identification().SetName(name);
  // Changes the local record after it was set: the card must hold its own copy and still say
  // Other.
  name.SetFamilyName("Changed later");
  EXPECT_EQ(copy.Identification().Name().FamilyName(), "Other");
  // The source of Assign must not change either when the copy gets a new name.
  EXPECT_EQ(card.Identification().Name().FamilyName(), "King");
}

TEST(VCardTest, ReadingFollowsOurLineRules) {
  // Default e-mail type written with an empty parameter and read back as the default.
  TzuVCard card = Read("BEGIN:VCARD\r\nVERSION:1.2\r\nEMAIL;:a@b.c\r\nEMAIL;CIS;AOL:x\r\nEND:VCARD\r\n");
  // EMAIL;: has a parameter separator but no parameter, which must not be mistaken for an unknown
  // type or spoil the address.
  EXPECT_EQ(card.TelecomInfo().Email1().EmailType(), zueDefault);
  EXPECT_EQ(card.TelecomInfo().Email1().Address(), "a@b.c");
  EXPECT_EQ(card.TelecomInfo().Email2().EmailType(), zueCompuserve);  // last in table order

  // One URL, TITLE without ROLE.
  card = Read("BEGIN:VCARD\nURL:http://a\nTITLE:Boss\nEND:VCARD\n");
  EXPECT_EQ(card.ExplanatoryInfo().URL1(), "http://a");
  EXPECT_EQ(card.ExplanatoryInfo().URL2(), "");
  EXPECT_EQ(card.BusinessInfo().Title(), "Boss");
  EXPECT_EQ(card.BusinessInfo().Role(), "");

  // Lower-case property and parameters.
  card = Read("begin:vcard\rtel;home;voice:123\rend:vcard\r");
  // The lines here end in a lone CR, those of the case before in a lone LF, and others in CRLF;
  // all three forms are accepted.
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "123");
  EXPECT_EQ(card.TelecomInfo().Phone1().Attributes(), TzuPhoneAttributes({zutHome, zutVoice}));

  // A NOTE with continuation lines is one comment line; a blank-only line adds nothing and
  // an empty line ends it.
  card = Read("BEGIN:VCARD\r\nNOTE:first part\r\n  second part \r\n\tthird\r\n   \r\n fourth\r\n\r\n more\r\n");
  // Each continuation is trimmed and joined with one blank, so neither the tab nor the doubled
  // blanks survive. The line " more" comes after the empty line, has no property left to continue,
  // and is dropped.
  EXPECT_EQ(CommentOf(card), std::vector<std::string>{"first part second part third fourth"});

  // Several comment lines come back joined by blanks; a semicolon splits a note.
  TzuVCard notes;
  notes.ExplanatoryInfo().Comment().Add("one");
  notes.ExplanatoryInfo().Comment().Add("two");
  notes.ExplanatoryInfo().Comment().Add("three;four");
  // The three lines are written as NOTE:one with two continuations, read back as "one two
  // three;four", and then cut at the semicolon into two comment lines.
  EXPECT_EQ(CommentOf(Read(Written(notes))), (std::vector<std::string>{"one two three", "four"}));

  // Repeated properties fill the numbered fields in order; further phones and addresses are
  // kept after them, in card order.
  card = Read("BEGIN:VCARD\nTEL:1\nADR:;;a\nTEL:2\nADR:;;b\nTEL:3\nTEL;FAX:4\nADR:;;c\nTEL:5\n");
  // Phones 1 to 3 go to the numbered fields, so 4 and 5 become further phones. Addresses have two
  // numbered fields, which leaves only c over. The mixed order of TEL and ADR lines must not
  // matter.
  EXPECT_EQ(card.TelecomInfo().Phone3().Number(), "3");
  EXPECT_EQ(card.DeliveryInfo().Address2().Street(), "b");
  // An assertion that stops the test, since the next lines index into the vector.
  ASSERT_EQ(card.TelecomInfo().MorePhones().size(), 2u);
  EXPECT_EQ(card.TelecomInfo().MorePhones()[0].Number(), "4");
  EXPECT_EQ(card.TelecomInfo().MorePhones()[0].Attributes(), TzuPhoneAttributes({zutFax}));
  EXPECT_EQ(card.TelecomInfo().MorePhones()[1].Number(), "5");
  ASSERT_EQ(card.DeliveryInfo().MoreAddresses().size(), 1u);
  EXPECT_EQ(card.DeliveryInfo().MoreAddresses()[0].Street(), "c");

  // Continuation lines never match a property; text is taken literally.
  card = Read("BEGIN:VCARD\r\nNOTE:x\r\n TITLE:not a title\r\nTITLE:a=41\\;b\r\n");
  // Without a standard version neither quoted-printable nor backslash escapes apply: =41 stays as
  // it is instead of becoming A, the backslash is kept, and the semicolon ends the title, dropping
  // b.
  EXPECT_EQ(card.BusinessInfo().Title(), "a=41\\");
  EXPECT_EQ(CommentOf(card), std::vector<std::string>{"x TITLE:not a title"});

  // A name part that only starts like the property is another property.
  card = Read("BEGIN:VCARD\nNICKNAME:Zed\nNOTE:n\nN:Family\n");
  EXPECT_EQ(card.Identification().Name().FamilyName(), "Family");
}

TEST(VCardTest, LineBreakInsideValueCannotStartAProperty) {
  TzuVCard card;
  card.DeliveryInfo().Address1().SetStreet("1 Main St\r\nTEL:999");
  card.BusinessInfo().SetTitle("Head\nof things");
  const std::string text = Written(card);
  // The writer turns each line break in a value, CRLF or lone LF, into CRLF and two blanks.
  // TEL:999 thus lands on a continuation line and cannot be taken for a phone.
  EXPECT_EQ(text,
            "BEGIN:VCARD\r\nVERSION:1.2\r\n"
            "ADR:;;1 Main St\r\n  TEL:999;;;;\r\n"
            "TITLE:Head\r\n  of things\r\n"
            "END:VCARD\r\n");
  const TzuVCard back = Read(text);
  EXPECT_EQ(back.TelecomInfo().Phone1().Number(), "");
  // The break comes back as a single blank, since reading joins continuation lines that way; the
  // original break is not restored.
  EXPECT_EQ(back.DeliveryInfo().Address1().Street(), "1 Main St TEL:999");
  EXPECT_EQ(back.BusinessInfo().Title(), "Head of things");
}

TEST(VCardTest, OnlyTheFirstCardOfAFileIsRead) {
  // The second card has a second TEL value and a TITLE that the first lacks, so a search running
  // past the first END:VCARD would fill Phone2 or Title.
  const TzuVCard card = Read(
      "BEGIN:VCARD\r\nVERSION:1.2\r\nN:First\r\nTEL:1\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:1.2\r\nN:Second\r\nTEL:2\r\nTITLE:T\r\nEND:VCARD\r\n");
  EXPECT_EQ(card.Identification().Name().FamilyName(), "First");
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "1");
  EXPECT_EQ(card.TelecomInfo().Phone2().Number(), "");
  EXPECT_EQ(card.BusinessInfo().Title(), "");

  // The same with standard cards.
  const TzuVCard standard = Read(
      "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\n"
      "FN:Bob Ray\nTEL:2\nEND:VCARD\n");
  EXPECT_EQ(standard.Identification().FormattedName(), "Ann Lee");
  EXPECT_EQ(standard.TelecomInfo().Phone1().Number(), "");
}

// The card of a text is the lines after its first BEGIN:VCARD up to that card's END:VCARD;
// the read tells how many cards the text holds and whether the first one was complete.
TEST(VCardTest, ReadsTheFirstCardBetweenItsFrameLinesAndTellsWhatItFound) {
  std::string binary = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(1, '\0');
  // Since 7919 is odd, any 256 consecutive values of i give every byte value once; 512 rounds
  // therefore give each value twice.
  for (int i = 0; i < 512; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  // One input with the expected return value of the read and the expected contents of the card
  // afterwards.
  struct Case {
    const char* what;
    std::string text;
    // The number of cards found, then whether the first one reached its END:VCARD. {0, false}
    // means that no card was found at all.
    TzuReadResult result;
    const char* family;  // the family name read
    const char* phones;  // every number read, in card order
  };
  // In the folded case the indented END:VCARD belongs to the NOTE, so the TEL:1 after it is still
  // read. A new BEGIN:VCARD also ends an unfinished card: the last case counts 3 cards, reports
  // the first as incomplete and yields phone 1, not 2. A card cut off by the end of the text keeps
  // the fields read so far.
  const Case cases[] = {
      {"empty", "", {0, false}, "", ""},
      {"plain text", "Shopping list\nN:Milk\nTEL:5\n", {0, false}, "", ""},
      {"binary", binary, {0, false}, "", ""},
      {"byte order mark", "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee\r\nTEL:1\r\nEND:VCARD\r\n",
       {1, true}, "Lee", "1"},
      {"lines around the card", "From: a\nN:Out\nTEL:9\nBEGIN:VCARD\nN:Lee\nTEL:1\nEND:VCARD\nTEL:8\n",
       {1, true}, "Lee", "1"},
      {"frames in lower case with blanks after", "begin:vcard \nN:Lee\nend:vcard\t\n", {1, true}, "Lee", ""},
      {"a folded line is no frame",
       "BEGIN:VCARD\nVERSION:3.0\nN:Lee\nNOTE:a\n END:VCARD\nTEL:1\nEND:VCARD\n", {1, true}, "Lee", "1"},
      {"cut off", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Cut\r\nTEL;CELL:1\r\nNOTE:half a no", {1, false},
       "Cut", "1"},
      {"two cards",
       "BEGIN:VCARD\nVERSION:3.0\nN:One\nTEL:1\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nN:Two\nTEL:2\nTEL:3\nEND:VCARD\n",
       {2, true}, "One", "1"},
      {"a cut off card followed by another",
       "BEGIN:VCARD\nVERSION:2.1\nN:One\nTEL;HOME:1\n"
       "BEGIN:VCARD\nVERSION:2.1\nN:Two\nTEL;WORK:2\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:2.1\nN:Three\nEND:VCARD\n",
       {3, false}, "One", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream stream;
    stream.WriteBuffer(c.text.data(), static_cast<int64_t>(c.text.size()));
    // The card is full beforehand, so anything the read fails to clear would show up in the checks
    // below.
    TzuVCard card = FullCard();
    EXPECT_EQ(card.ReadFromStream(stream), c.result);
    EXPECT_EQ(card.Identification().Name().FamilyName(), c.family);
    std::string phones;
    // Joins the numbers with commas and skips empty ones, so a card without phones gives an empty
    // string.
    for (const TzuPhoneRec& phone : card.TelecomInfo().Phones())
      if (!phone.Number().empty()) phones += (phones.empty() ? "" : ",") + phone.Number();
    EXPECT_EQ(phones, c.phones);
    // Text without a card still empties the target: King and the other old fields must be gone,
    // leaving only the frame.
    if (c.result.Cards == 0) {
      EXPECT_EQ(Written(card), "BEGIN:VCARD\r\nVERSION:1.2\r\nEND:VCARD\r\n");
    }
  }
}

TEST(VCardTest, EveryPhoneOfACardIsReadInOneWalk) {
  // Each further phone read alone would search and shift the rest of the card again.
  std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  // No duration is asserted; work growing with the square of this count would show only as a very
  // long run.
  const int phones = 100000;
  for (int i = 0; i < phones; ++i) text += "TEL;TYPE=HOME:" + std::to_string(i) + "\r\nADR:;;" + std::to_string(i) + "\r\n";
  text += "EMAIL:a@b\r\nEND:VCARD\r\n";
  const TzuVCard card = Read(text);
  const std::vector<TzuPhoneRec> all = card.TelecomInfo().Phones();
  ASSERT_EQ(all.size(), static_cast<size_t>(phones));
  // Index 3 is the fourth phone, the first one beyond the three numbered fields, so this checks
  // the seam between them and the further phones.
  EXPECT_EQ(all[3].Number(), "3");
  EXPECT_EQ(all.back().Number(), std::to_string(phones - 1));
  EXPECT_EQ(all.back().Attributes(), TzuPhoneAttributes({zutHome}));
  EXPECT_EQ(card.DeliveryInfo().Addresses().size(), static_cast<size_t>(phones));
  // The e-mail address stands after all the phones and addresses, which proves that the walk went
  // on to the end of the card.
  EXPECT_EQ(card.TelecomInfo().Email1().Address(), "a@b");
}

TEST(VCardTest, ReadsVersion21Cards) {
  const TzuVCard card = Read(
      "BEGIN:VCARD\r\n"
      "VERSION:2.1\r\n"
      "N;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen\r\n"
      "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FCller\r\n"
      "TEL;HOME;VOICE:+49 30 1234\r\n"
      "TEL;WORK;FAX;PREF:+49 30 9999\r\n"
      "EMAIL;INTERNET:j@example.de\r\n"
      "ADR;WORK;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:;;Hauptstra=C3=9Fe 1=0D=0A=\r\n"
      "Hinterhaus;Berlin;;10115;Germany\r\n"
      "NOTE;QUOTED-PRINTABLE:Line one=0D=0ALine =\r\n"
      "two\r\n"
      "ORG:Acme;Sales\r\n"
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"
      " /9j/4AAQSkZJRgABAQEASABIAAD\r\n"
      " /2wBDAAMCAgMCAgMDAwMEAwMEBQ\r\n"
      "\r\n"
      "TITLE:Chef\r\n"
      "END:VCARD\r\n");
  // The name is stored as a raw ISO-8859-1 byte: 0xFC must be converted to ü in UTF-8, as the
  // CHARSET parameter says.
  EXPECT_EQ(card.Identification().Name().FamilyName(), "Müller");
  EXPECT_EQ(card.Identification().Name().GivenName(), "Jürgen");
  // Two steps in a fixed order: quoted-printable first turns =FC into the byte 0xFC, then the
  // character set turns that byte into ü.
  EXPECT_EQ(card.Identification().FormattedName(), "Jürgen Müller");
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "+49 30 1234");
  EXPECT_EQ(card.TelecomInfo().Phone1().Attributes(), TzuPhoneAttributes({zutHome, zutVoice}));
  EXPECT_EQ(card.TelecomInfo().Phone2().Attributes(),
            TzuPhoneAttributes({zutWork, zutFax, zutPreferred}));
  EXPECT_EQ(card.TelecomInfo().Email1().EmailType(), zueInternet);
  const TzuAddressRec& address = card.DeliveryInfo().Address1();
  EXPECT_EQ(address.Attributes(), TzuAddressAttributes({zuaWork}));
  // =C3=9F are the two UTF-8 bytes of ß, and =0D=0A is a real line break that stays in the street.
  // The = at the end of the line is a soft break, so Hinterhaus belongs to the same value and the
  // semicolons after it still separate city, code and country.
  EXPECT_EQ(address.Street(), "Hauptstraße 1\r\nHinterhaus");
  EXPECT_EQ(address.Locality(), "Berlin");
  EXPECT_EQ(address.PostalCode(), "10115");
  EXPECT_EQ(address.Country(), "Germany");
  // The encoding is named without ENCODING= here and must still be recognised. The encoded break
  // splits the note into two comment lines, while the soft break inside the second one vanishes.
  EXPECT_EQ(CommentOf(card), (std::vector<std::string>{"Line one", "Line two"}));
  EXPECT_EQ(card.BusinessInfo().Company().AUnit(), "Sales");
  // TITLE follows a PHOTO with base64 lines and an empty line; the reader has to pass over that
  // block without losing its place.
  EXPECT_EQ(card.BusinessInfo().Title(), "Chef");
}

TEST(VCardTest, ReadsVersion30Cards) {
  const TzuVCard card = Read(
      "BEGIN:VCARD\n"
      "VERSION:3.0\n"
      "N:O'Hara;Scarlett;;;\n"
      "FN:Scarlett O'Hara\n"
      "item1.TEL;TYPE=WORK,VOICE:(404) 555-1212\n"
      "TEL;TYPE=HOME;TYPE=CELL:404-555-2323\n"
      "EMAIL;TYPE=INTERNET,PREF:scarlett@tara.example\n"
      "ORG:Tara Plantation\\; Estates;Cotton\n"
      "TITLE:Owner\\, manager\n"
      "NOTE:Tomorrow is an\n"
      " other day.\\nAfter all\\, \\\\o/\n"
      "URL;TYPE=WORK:http://tara.example/a;b\n"
      "BDAY:1845-01-01\n"
      "END:VCARD\n");
  EXPECT_EQ(card.Identification().Name().FamilyName(), "O'Hara");
  // The group prefix item1. in front of TEL is ignored when the property name is matched.
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "(404) 555-1212");
  EXPECT_EQ(card.TelecomInfo().Phone1().Attributes(), TzuPhoneAttributes({zutWork, zutVoice}));
  // Types may be listed with commas, as for Phone1, or by repeating TYPE, as here; both add up to
  // a set.
  EXPECT_EQ(card.TelecomInfo().Phone2().Attributes(), TzuPhoneAttributes({zutHome, zutCellular}));
  EXPECT_EQ(card.TelecomInfo().Email1().EmailType(), zueInternet);
  // An escaped semicolon belongs to the text, so only the second, unescaped one separates the
  // company from the unit.
  EXPECT_EQ(card.BusinessInfo().Company().Name(), "Tara Plantation; Estates");
  EXPECT_EQ(card.BusinessInfo().Company().AUnit(), "Cotton");
  EXPECT_EQ(card.BusinessInfo().Title(), "Owner, manager");
  // Unfolding removes the line end and exactly one blank, so "an" and "other" become "another";
  // the program's own style would put a blank between them. The escape \n starts a new comment
  // line, and a doubled backslash gives one.
  EXPECT_EQ(CommentOf(card), (std::vector<std::string>{"Tomorrow is another day.", "After all, \\o/"}));
  // A URL is not made of parts, so its semicolon is kept although it is not escaped.
  EXPECT_EQ(card.ExplanatoryInfo().URL1(), "http://tara.example/a;b");
}

TEST(VCardTest, ReadsVersion40Cards) {
  const TzuVCard card = Read(
      "BEGIN:VCARD\r\n"
      "VERSION:4.0\r\n"
      "FN:Grace Brewster Hopper\r\n"
      "TEL;VALUE=uri;TYPE=\"cell\":tel:+1-555-555-0199\r\n"
      "TEL;TYPE=\"work,voice\";PREF=1:+1 555 0100\r\n"
      "ADR;TYPE=home;LABEL=\"1 Navy Way:\\nArlington\":;;1 Navy Way;Arlington;VA;22201;USA\r\n"
      "EMAIL;TYPE=work:grace@navy.example\r\n"
      "END:VCARD\r\n");
  const TzuNameRec& name = card.Identification().Name();
  // The card has no N, so the name comes from FN: the last word, Hopper, is the family name and
  // everything before it the given name.
  EXPECT_EQ(name.GivenName(), "Grace Brewster");
  EXPECT_EQ(name.FamilyName(), "Hopper");
  // The tel: scheme of a URI value is removed, leaving the plain number.
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "+1-555-555-0199");
  EXPECT_EQ(card.TelecomInfo().Phone1().Attributes(), TzuPhoneAttributes({zutCellular}));
  // A quoted type list is still split at its comma, and PREF=1 counts as the preferred attribute,
  // like PREF in older cards.
  EXPECT_EQ(card.TelecomInfo().Phone2().Attributes(),
            TzuPhoneAttributes({zutWork, zutVoice, zutPreferred}));
  EXPECT_EQ(card.DeliveryInfo().Address1().Attributes(), TzuAddressAttributes({zuaHome}));
  // The quoted LABEL contains a colon. Only a colon outside quotes may start the value, otherwise
  // the address parts would be cut at the wrong place.
  EXPECT_EQ(card.DeliveryInfo().Address1().Street(), "1 Navy Way");
  EXPECT_EQ(card.DeliveryInfo().Address1().Country(), "USA");
  // TYPE=work is not one of the e-mail types, so the type stays at its default and the address is
  // still read.
  EXPECT_EQ(card.TelecomInfo().Email1().EmailType(), zueDefault);
  EXPECT_EQ(card.TelecomInfo().Email1().Address(), "grace@navy.example");

  // Text that is not UTF-8 and names no character set is taken as Windows Latin-1.
  EXPECT_EQ(Read("BEGIN:VCARD\nVERSION:4.0\nN:M\xFCller \x80\n").Identification().Name().FamilyName(),
            "Müller €");

  // A single name in FN is the family name.
  EXPECT_EQ(Read("BEGIN:VCARD\nVERSION:4.0\nFN:Cher\nEND:VCARD\n")
                .Identification()
                .Name()
                .FamilyName(),
            "Cher");
}

TEST(VCardTest, BrokenInputReadsWhatItCanAndNeverCrashes) {
  // No END.
  TzuVCard card = Read("BEGIN:VCARD\nVERSION:3.0\nFN:No End\nTEL:5");
  // The last line has neither a line end nor an END:VCARD after it, yet its value counts.
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "5");
  // Empty.
  card = FullCard();
  TMemoryStream empty;
  card.ReadFromStream(empty);
  EXPECT_EQ(Written(card), "BEGIN:VCARD\r\nVERSION:1.2\r\nEND:VCARD\r\n");
  // A property longer than any buffer is read whole, in both styles.
  const std::string long_note(1 << 20, 'x');
  EXPECT_EQ(CommentOf(Read("BEGIN:VCARD\r\nNOTE:" + long_note + "\r\n")), std::vector<std::string>{long_note});
  std::string folded = "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:";
  for (int i = 0; i < 20000; ++i) folded += std::string(74, 'y') + "\r\n ";
  folded += "end\r\nEND:VCARD\r\n";
  // Each of the 20000 folds loses its CRLF and one blank, so only the text remains: 20000 * 74 + 3
  // = 1480003, the 3 being "end".
  EXPECT_EQ(CommentOf(Read(folded))[0].size(), 20000u * 74 + 3);
  // Binary.
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  Read(binary);
  // The same bytes again behind a valid start, so that they reach the property parser instead of
  // being passed over as text without a card.
  Read("BEGIN:VCARD\nVERSION:2.1\n" + binary);
  // Lines without a colon, stray quotes and escapes.
  card = Read("BEGIN:VCARD\nVERSION:3.0\nTEL\nTEL;TYPE=\"cell:5\nN:\\\nEMAIL;=\n");
  // The quote opened in TYPE="cell:5 is never closed, so the colon does not count as the start of
  // a value and no number is read.
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "");
  // A backslash at the very end of a value has nothing to escape and stands for itself.
  EXPECT_EQ(card.Identification().Name().FamilyName(), "\\");
}

TEST(VCardTest, LegacyPropertyWithManyContinuationLinesIsReadWholeInOnePass) {
  // Once took time growing with the square of the continuation lines: each one removed
  // alone moved the rest of the card.
  std::string text = "BEGIN:VCARD\r\nTEL:1\r\nNOTE:x\r\n";
  const int continuations = 200000;
  for (int i = 0; i < continuations; ++i) text += " y\r\n";
  text += "URL:u\r\nTEL:2\r\nEND:VCARD\r\n";
  const TzuVCard card = Read(text);
  const std::vector<std::string> comment = CommentOf(card);
  ASSERT_EQ(comment.size(), 1u);
  // The first x is one character and each continuation adds a blank and a y, so 200000 of them
  // give 1 + 400000 = 400001.
  EXPECT_EQ(comment[0].size(), 1u + 2u * continuations);
  EXPECT_EQ(comment[0].substr(0, 5), "x y y");
  // Properties on both sides of the long note must survive the joining of its lines.
  EXPECT_EQ(card.TelecomInfo().Phone1().Number(), "1");
  EXPECT_EQ(card.TelecomInfo().Phone2().Number(), "2");
  EXPECT_EQ(card.ExplanatoryInfo().URL1(), "u");
}

TEST(VCardTest, RandomInputNeverCrashes) {
  // The fixed seed repeats the same inputs on each run, and the trace names the round, so a
  // failing text can be built again.
  const uint64_t seed = 4711;
  RandomSource random(seed);
  // Frames, property names, separators, encodings and line ends are mixed so that random order
  // often yields nearly valid cards, which reach deeper into the parser than pure noise would.
  const std::vector<std::string> pieces = {
      "BEGIN:VCARD", "END:VCARD", "VERSION:2.1", "VERSION:3.0", "VERSION:1.2", "N", "FN", "TEL",
      "ADR", "EMAIL", "NOTE", "URL", "ORG", ":", ";", "=", "\"", "\\", ",", "TYPE=", "CHARSET=",
      "ENCODING=QUOTED-PRINTABLE", "=C3", "=\r\n", "\r\n", "\n", "\r", " ", "\t", "x", "\xFF",
      std::string(1, '\0')};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // The number of pieces is drawn once, in the loop's start, and may be zero, which tests the
    // empty text too.
    for (uint32_t n = random.Below(60); n > 0; --n) text += pieces[random.Below(pieces.size())];
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    const std::string written = Written(Read(text));
    // Whatever was read, the written card must keep its frame: BEGIN:VCARD and its CRLF are 13
    // characters, END:VCARD with CRLF 11.
    EXPECT_EQ(written.substr(0, 13), "BEGIN:VCARD\r\n");
    EXPECT_EQ(written.substr(written.size() - 11), "END:VCARD\r\n");
  }
}

TEST(VCardTest, FilesAndTheirErrors) {
  // The folder and the files in it are removed when this object goes out of scope, also after a
  // failed assertion.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("card.vcf").toStdString();
  const TzuVCard card = FullCard();
  card.SaveToFile(path);
  TzuVCard loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(Written(loaded), Written(card));
  card.SaveToFile(path);  // overwrites
  loaded.LoadFromFile(path);
  EXPECT_EQ(Written(loaded), Written(card));
  EXPECT_THROW(loaded.LoadFromFile(folder.filePath("missing.vcf").toStdString()), EStreamError);
  // What opens but is no regular file: a folder read as an empty card, a device never ended.
  for (const std::string& odd : {folder.path().toStdString(), std::string("/dev/zero")})
    EXPECT_THROW(loaded.LoadFromFile(odd), EStreamError) << odd;
  // Saving does not create the folders missing on the way to the file; it throws instead.
  EXPECT_THROW(card.SaveToFile(folder.filePath("no/such/folder.vcf").toStdString()), EStreamError);
}

}  // namespace
