// Placing a card's phones and addresses, and loading card files into contacts.
#include "organizer/areas/contacts/contact_vcard.h"

#include <exception>
#include <initializer_list>

#include "organizer/areas/contacts/vcard.h"

namespace {

// Fills boxes from items in card order: wanted[i] is the box item i asks for by its types
// (-1: none), or kItemLeftOut. An item takes the box it asks for while that box is free; the
// items left over take the spare boxes, in the order given, while any is free.
constexpr int kItemLeftOut = -2;

template <size_t N>
std::array<int, N> FillBoxes(const std::vector<int>& wanted, std::initializer_list<int> spare) {
  std::array<int, N> boxes;
  boxes.fill(-1);
  std::vector<bool> placed(wanted.size(), false);
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] >= 0 && boxes[wanted[i]] < 0) {
      boxes[wanted[i]] = static_cast<int>(i);
      placed[i] = true;
    }
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (placed[i] || wanted[i] == kItemLeftOut) continue;
    for (int box : spare) {
      if (boxes[box] < 0) {
        boxes[box] = static_cast<int>(i);
        break;
      }
    }
  }
  return boxes;
}

int WantedPhoneBox(const TzuPhoneRec& phone) {
  if (phone.Number().empty()) return kItemLeftOut;
  const TzuPhoneAttributes types = phone.Attributes();
  if (types.Contains(zutFax)) return cpbFax;
  if (types.Contains(zutCellular)) return cpbMobile;
  if (types.Contains(zutHome)) return cpbHome;
  if (types.Contains(zutWork)) return cpbWork;
  return -1;
}

int WantedAddressBlock(const TzuAddressRec& address) {
  if (address.Empty()) return kItemLeftOut;
  if (address.Attributes().Contains(zuaHome)) return cabHome;
  if (address.Attributes().Contains(zuaWork)) return cabWork;
  return -1;
}

}  // namespace

std::array<int, kContactPhoneBoxes> PlaceCardPhones(const std::vector<TzuPhoneRec>& phones) {
  std::vector<int> wanted;
  for (const TzuPhoneRec& phone : phones) wanted.push_back(WantedPhoneBox(phone));
  return FillBoxes<kContactPhoneBoxes>(wanted, {cpbHome, cpbWork, cpbMobile});
}

std::array<int, kContactAddressBlocks> PlaceCardAddresses(
    const std::vector<TzuAddressRec>& addresses) {
  std::vector<int> wanted;
  for (const TzuAddressRec& address : addresses) wanted.push_back(WantedAddressBlock(address));
  return FillBoxes<kContactAddressBlocks>(wanted, {cabHome, cabWork});
}

std::string SeveralVCardsText(int cards) {
  return "This file holds " + std::to_string(cards) + " vCards; the first of them has been read.";
}

bool LoadContactVCardFile(const std::string& path, TzuVCard& card, TContactRecord& contact,
                          const std::function<void()>& filled, const TVCardNotice& notice) {
  TzuReadResult read;
  try {
    read = card.LoadFromFile(path);
  } catch (const std::exception& error) {
    notice("The vCard file " + path + " cannot be read: " + error.what(), TMsgDlgType::mtError);
    return false;
  }
  if (read.Cards == 0) {
    notice(kNoVCardText, TMsgDlgType::mtError);
    return false;
  }
  LoadContactFromVCard(card, contact);
  filled();
  std::string told;
  if (!read.Complete) told = kIncompleteVCardText;
  if (read.Cards > 1) told += (told.empty() ? "" : "\n\n") + SeveralVCardsText(read.Cards);
  if (!told.empty())
    notice(told, read.Complete ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning);
  return true;
}
