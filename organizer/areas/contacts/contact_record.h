// TContactRecord: the fields of a Contacts row that the contact edit dialog shows and writes,
// and how they move between a table row and a vCard. Plain data, no windows.
#pragma once

#include <string>

class TDataSet;
class TzuVCard;

struct TContactRecord {
  std::string Title;
  std::string FirstName;
  std::string LastName;
  std::string CompanyName;
  std::string JobPosition;  // Job_Position
  bool Business = false;
  int Gender = 0;  // 0 unspecified, 1 male, 2 female
  std::string Address, City, State, Country, Zip;       // first (home) address
  std::string Address2, City2, State2, Country2, Zip2;  // second (work) address
  std::string EMail1, EMail2, EMail3, EMail4;
  std::string Phone1, Phone2, Phone3, Phone4;  // home, work, mobile, fax
  std::string Web1, Web2;
  std::string Notes;  // lines separated by line feeds

  bool operator==(const TContactRecord&) const = default;
};

// The first name, the last name or the company, trimmed, is not empty: a contact needs one.
bool ContactHasName(const TContactRecord& contact);

// Reads the current row of a Contacts table or query.
TContactRecord ReadContactRecord(TDataSet& table);
// Writes the record into the row the table is appending or editing, with KestrumUserID and
// IconIndex -1 as every row the organizer writes; ResourceID and FromOutlook are the
// caller's.
void WriteContactRecord(TDataSet& table, const TContactRecord& contact);

// Takes a card into the record: title, names, company, job title, the home and work
// addresses and the home, work, mobile and fax numbers (placed by their types,
// PlaceCardAddresses and PlaceCardPhones; a block or box the card has nothing for is
// emptied), the first two e-mail addresses, two web addresses and the notes from the card;
// the business mark cleared and the third e-mail emptied; the fourth e-mail and the gender
// kept.
void LoadContactFromVCard(const TzuVCard& card, TContactRecord& contact);
// Puts the record into an empty card: the same fields as LoadContactFromVCard reads (the
// notes' lines become the card's comment lines), nothing else. The addresses carry HOME and
// WORK, the phones HOME, WORK, CELL and FAX after their boxes.
void SaveContactToVCard(const TContactRecord& contact, TzuVCard& card);
