// Contact rows and cards.
#include "organizer/areas/contacts/contact_record.h"

#include <array>
#include <utility>
#include <vector>

#include "organizer/areas/contacts/contact_vcard.h"
#include "organizer/areas/contacts/vcard.h"
#include "platform/core/string_list.h"
#include "platform/db/dataset.h"

namespace {

// The text columns of a Contacts row and the record member each one fills.
const std::vector<std::pair<const char*, std::string TContactRecord::*>>& TextColumns() {
  using R = TContactRecord;
  // One list serves both ReadContactRecord and WriteContactRecord, so a text column added here is
  // read and written alike. Column names need not equal member names: Job_Position fills
  // JobPosition and Email4 fills EMail4. Business and Gender are not strings and are handled apart
  // in both functions.
  static const std::vector<std::pair<const char*, std::string R::*>> columns = {
      {"Title", &R::Title},       {"FirstName", &R::FirstName},
      {"LastName", &R::LastName}, {"CompanyName", &R::CompanyName},
      {"Job_Position", &R::JobPosition},
      {"Address", &R::Address},   {"City", &R::City},
      {"State", &R::State},       {"Country", &R::Country},
      {"Zip", &R::Zip},           {"Address2", &R::Address2},
      {"City2", &R::City2},       {"State2", &R::State2},
      {"Country2", &R::Country2}, {"Zip2", &R::Zip2},
      {"EMail1", &R::EMail1},     {"EMail2", &R::EMail2},
      {"EMail3", &R::EMail3},     {"Email4", &R::EMail4},
      {"Phone1", &R::Phone1},     {"Phone2", &R::Phone2},
      {"Phone3", &R::Phone3},     {"Phone4", &R::Phone4},
      {"Web1", &R::Web1},         {"Web2", &R::Web2},
      {"Notes", &R::Notes}};
  return columns;
}

// All five targets are strings, so the compiler does not notice swapped arguments; the order is
// street, city, state, country, zip, here and in WriteAddress.
void ReadAddress(const TzuAddressRec& address, std::string& street, std::string& city,
                 std::string& state, std::string& country, std::string& zip) {
  street = address.Street();
  city = address.Locality();
  state = address.Region();
  country = address.Country();
  zip = address.PostalCode();
}

void WriteAddress(TzuAddressRec& address, const std::string& street, const std::string& city,
                  const std::string& state, const std::string& country, const std::string& zip) {
  address.SetStreet(street);
  address.SetLocality(city);
  address.SetRegion(state);
  address.SetCountry(country);
  address.SetPostalCode(zip);
}

}  // namespace

bool ContactHasName(const TContactRecord& contact) {
  // Trimming first means that a name of blanks only does not count as a name.
  return !Trim(contact.FirstName).empty() || !Trim(contact.LastName).empty() ||
         !Trim(contact.CompanyName).empty();
}

TContactRecord ReadContactRecord(TDataSet& table) {
  TContactRecord contact;
  // The member pointer picks the field of this record that belongs to the column, so the loop
  // needs no case for each name.
  for (const auto& [column, member] : TextColumns())
    contact.*member = table.FieldByName(column).AsString();
  contact.Business = table.FieldByName("Business").AsBoolean();
  contact.Gender = table.FieldByName("Gender").AsInteger();
  return contact;
}

// Only fills the fields; starting the append or edit and posting the row are left to the caller.
void WriteContactRecord(TDataSet& table, const TContactRecord& contact) {
  for (const auto& [column, member] : TextColumns())
    table.FieldByName(column).SetAsString(contact.*member);
  table.FieldByName("Business").SetAsBoolean(contact.Business);
  table.FieldByName("Gender").SetAsInteger(contact.Gender);
  table.FieldByName("KestrumUserID").SetAsInteger(-1);
  table.FieldByName("IconIndex").SetAsInteger(-1);
}

void LoadContactFromVCard(const TzuVCard& card, TContactRecord& contact) {
  const TzuNameRec& name = card.Identification().Name();
  contact.Title = name.Prefix();
  contact.FirstName = name.GivenName();
  contact.LastName = name.FamilyName();
  contact.CompanyName = card.BusinessInfo().Company().Name();
  contact.JobPosition = card.BusinessInfo().Title();
  contact.Business = false;
  const std::vector<TzuAddressRec> addresses = card.DeliveryInfo().Addresses();
  // Holds for each block of the record an index into addresses, negative when the card has no
  // address for it.
  const std::array<int, kContactAddressBlocks> blocks = PlaceCardAddresses(addresses);
  // An index below zero must not reach the vector, so a blank address stands in and ReadAddress
  // overwrites the block's old values with it. If blocks[cabWork] is 1, the work block takes
  // addresses[1].
  const auto address = [&](int block) {
    return blocks[block] < 0 ? TzuAddressRec() : addresses[blocks[block]];
  };
  ReadAddress(address(cabHome), contact.Address, contact.City, contact.State, contact.Country,
              contact.Zip);
  ReadAddress(address(cabWork), contact.Address2, contact.City2, contact.State2,
              contact.Country2, contact.Zip2);
  const TzuTelecomInfo& telecom = card.TelecomInfo();
  contact.EMail1 = telecom.Email1().Address();
  contact.EMail2 = telecom.Email2().Address();
  // Cleared so that a third address from the contact's earlier data does not stay beside the
  // card's two. EMail4 and Gender are not assigned anywhere in this function, which is how they
  // survive a load.
  contact.EMail3.clear();
  const std::vector<TzuPhoneRec> phones = telecom.Phones();
  const std::array<int, kContactPhoneBoxes> boxes = PlaceCardPhones(phones);
  // The same scheme as for the addresses: with boxes[cpbFax] equal to 3 the fax is phones[3], and
  // with a negative index it is the empty string.
  const auto number = [&](int box) {
    return boxes[box] < 0 ? std::string() : phones[boxes[box]].Number();
  };
  contact.Phone1 = number(cpbHome);
  contact.Phone2 = number(cpbWork);
  contact.Phone3 = number(cpbMobile);
  contact.Phone4 = number(cpbFax);
  contact.Web1 = card.ExplanatoryInfo().URL1();
  contact.Web2 = card.ExplanatoryInfo().URL2();
  std::string notes;
  const TStringList& comment = card.ExplanatoryInfo().Comment();
  // The line feed goes before each line but the first, so "a" and "b" give "a\nb" with none at the
  // end, and a card without comment gives empty notes.
  for (int i = 0; i < comment.Count(); ++i) notes += (i > 0 ? "\n" : "") + comment[i];
  contact.Notes = notes;
}

// The third and fourth e-mail, Business and Gender are not put into the card, so they cannot be
// regained from it.
void SaveContactToVCard(const TContactRecord& contact, TzuVCard& card) {
  TzuNameRec& name = card.Identification().Name();
  name.SetPrefix(contact.Title);
  name.SetGivenName(contact.FirstName);
  name.SetFamilyName(contact.LastName);
  card.BusinessInfo().Company().SetName(contact.CompanyName);
  card.BusinessInfo().SetTitle(contact.JobPosition);
  TzuDeliveryInfo& delivery = card.DeliveryInfo();
  WriteAddress(delivery.Address1(), contact.Address, contact.City, contact.State,
               contact.Country, contact.Zip);
  // The type is what LoadContactFromVCard goes by when it places the addresses; without HOME and
  // WORK the two blocks could not be told apart by type.
  delivery.Address1().SetAttributes({zuaHome});
  WriteAddress(delivery.Address2(), contact.Address2, contact.City2, contact.State2,
               contact.Country2, contact.Zip2);
  delivery.Address2().SetAttributes({zuaWork});
  TzuTelecomInfo& telecom = card.TelecomInfo();
  telecom.Email1().SetAddress(contact.EMail1);
  telecom.Email2().SetAddress(contact.EMail2);
  // Each number with the type of its box, so that reading places it back there.
  telecom.Phone1().SetNumber(contact.Phone1);
  telecom.Phone1().SetAttributes({zutHome});
  telecom.Phone2().SetNumber(contact.Phone2);
  telecom.Phone2().SetAttributes({zutWork});
  telecom.Phone3().SetNumber(contact.Phone3);
  telecom.Phone3().SetAttributes({zutCellular});
  // Home, work and mobile take the three fixed phones, so the fax goes into the additional ones.
  // Clearing the list first keeps a second save into the same card from adding another fax.
  telecom.MorePhones().clear();
  // An empty fax adds no entry at all, whereas the three fixed phones are set even when empty.
  if (!contact.Phone4.empty()) {
    TzuPhoneRec& fax = telecom.MorePhones().emplace_back();
    fax.SetNumber(contact.Phone4);
    fax.SetAttributes({zutFax});
  }
  card.ExplanatoryInfo().SetURL1(contact.Web1);
  card.ExplanatoryInfo().SetURL2(contact.Web2);
  TStringList& comment = card.ExplanatoryInfo().Comment();
  comment.Clear();
  // The text is split at its line feeds: "first line\nsecond line" becomes two comment lines.
  // Empty notes leave the comment with none.
  if (!contact.Notes.empty()) comment.SetText(contact.Notes);
}
