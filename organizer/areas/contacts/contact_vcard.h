// Exchanging a contact with vCard files: where the phones and addresses of a card go among
// the contact's four phone boxes and two address blocks, and loading a card file into a
// contact with what the user is told about the file. Plain logic, no windows: the contact
// edit dialog hands in how it shows a message.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "organizer/areas/contacts/contact_record.h"
#include "organizer/areas/contacts/vcard_parts.h"
#include "platform/gui/dialog_basics.h"

class TzuVCard;

// The contact's phone boxes, in the order of the Phone1..Phone4 columns.
enum TContactPhoneBox { cpbHome, cpbWork, cpbMobile, cpbFax };
inline constexpr int kContactPhoneBoxes = cpbFax + 1;
// The contact's address blocks: the first (home) and the second (work) address.
enum TContactAddressBlock { cabHome, cabWork };
inline constexpr int kContactAddressBlocks = cabWork + 1;

// Where a card's phones go: for each box, the index into phones (card order) of the phone
// placed there, -1 for none. A phone typed FAX goes to the fax box, CELL to the mobile box,
// HOME to the home box and WORK to the work box (in that order of precedence; PREF, VOICE
// and the other types place nothing), the first of a type in the card winning. Every other
// phone, untyped or of a type whose box is already taken, goes to the first free box of
// home, work and mobile in card order; so a card without types fills them in its order and
// leaves the fax box empty. Phones without a number are left out.
std::array<int, kContactPhoneBoxes> PlaceCardPhones(const std::vector<TzuPhoneRec>& phones);
// Where a card's addresses go: for each block, the index into addresses (card order) of the
// address placed there, -1 for none. HOME goes to the first block, WORK to the second (HOME
// winning when an address carries both), the first of a type in the card winning; every
// other address takes the first free block in card order. Empty addresses are left out.
std::array<int, kContactAddressBlocks> PlaceCardAddresses(
    const std::vector<TzuAddressRec>& addresses);

// How a message about a vCard file reaches the user.
using TVCardNotice = std::function<void(const std::string& text, TMsgDlgType type)>;

inline constexpr const char* kNoVCardText = "This file holds no vCard";
inline constexpr const char* kIncompleteVCardText =
    "The vCard in this file is incomplete: it ends before its END:VCARD line. The fields it "
    "holds have been read.";
// "This file holds N vCards; the first of them has been read."
std::string SeveralVCardsText(int cards);

// Reads the vCard file at path into card and, when the file holds a card, copies the card
// into contact (LoadContactFromVCard), calls filled (so that what the user is told next
// stands beside the filled fields) and returns true. Tells the user through notice when the
// file cannot be read or holds no card (both as errors; contact untouched, filled not
// called, false), when the card is cut off before its END:VCARD (a warning) and when the
// file holds several cards (information; the first is read); one message at most.
bool LoadContactVCardFile(const std::string& path, TzuVCard& card, TContactRecord& contact,
                          const std::function<void()>& filled, const TVCardNotice& notice);
