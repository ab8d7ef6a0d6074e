// The parts of an electronic business card (vCard) and the reader of one card property.
//
// A card is written in our own "VERSION:1.2" line format: one property per line,
// "NAME;PARAM;PARAM:piece;piece;...", continuation lines starting with a blank, no escaping.
// Cards of the standard versions 2.1, 3.0 and 4.0 are read too (see TzuCardStyle).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/string_list.h"

// A set of the values of a small enumeration, bit n standing for value n.
template <typename E>
class TzuSet {
 public:
  TzuSet() = default;
  TzuSet(std::initializer_list<E> values) {
    for (E value : values) Include(value);
  }
  bool Contains(E value) const { return (bits_ >> static_cast<int>(value)) & 1u; }
  void Include(E value) { bits_ |= 1u << static_cast<int>(value); }
  void Exclude(E value) { bits_ &= ~(1u << static_cast<int>(value)); }
  bool Empty() const { return bits_ == 0; }
  bool operator==(const TzuSet&) const = default;

 private:
  uint32_t bits_ = 0;
};

enum TzuAddressType { zuaDomestic, zuaInternational, zuaPostal, zuaParcel, zuaHome, zuaWork };
using TzuAddressAttributes = TzuSet<TzuAddressType>;

enum TzuPhoneType {
  zutPreferred, zutWork, zutHome, zutVoice, zutFax, zutMessaging, zutCellular, zutPager,
  zutBBS, zutModem, zutCar, zutISDN, zutVideo
};
using TzuPhoneAttributes = TzuSet<TzuPhoneType>;

enum TzuEmailType {
  zueDefault, zueAOL, zueAppleLink, zueATTMail, zueCompuserve, zueeWorld, zueInternet, zueIBM,
  zueMCI, zuePowerShare, zueProdigy, zueTelex, zueX400
};

// The parameter names of the types in the file ("DOM", "PREF", "AOL", ...); zueDefault's is
// empty.
const std::string& AddressTypeParameter(TzuAddressType type);
const std::string& PhoneTypeParameter(TzuPhoneType type);
const std::string& EmailTypeParameter(TzuEmailType type);
inline constexpr int kAddressTypeCount = zuaWork + 1;
inline constexpr int kPhoneTypeCount = zutVideo + 1;
inline constexpr int kEmailTypeCount = zueX400 + 1;

// How the lines of a card are read.
//   Legacy: our "VERSION:1.2" format (or a card without version): a property line is found
//     untrimmed, continuation lines are joined with single blanks, values split at every ";",
//     text taken literally.
//   Standard: a 2.1, 3.0 or 4.0 card whose lines the card has already unfolded and freed of
//     group prefixes (TzuVCard does that): quoted parameter values, TYPE= lists,
//     QUOTED-PRINTABLE, CHARSET, and the escapes \\ \, \; \n are understood.
enum class TzuCardStyle { Legacy, Standard };

// Finds one property in a card's lines, removes it and splits it into its name, its
// parameters and its value pieces. Works on a list it does not own.
class TzuPropertyParser {
 public:
  TzuPropertyParser(TStringList& lines, TzuCardStyle style) : lines_(lines), style_(style) {}

  // Reads the first property called name (case does not matter; a trailing colon is
  // ignored) and deletes its lines. False, with every part empty, when there is none.
  bool Read(const std::string& property_name);
  // Reads every property called name in card order, calls each with the parser holding it,
  // and deletes their lines: one walk of the card however many there are.
  void ReadEach(const std::string& property_name,
                const std::function<void(const TzuPropertyParser&)>& each);

  // The unfolded property line as found.
  const std::string& Buffer() const { return buffer_; }
  // The property name, then its parameters (of TYPE= lists every member on its own).
  const TStringList& NameParts() const { return name_parts_; }
  // The value split at ";" (in standard cards at unescaped ";", each piece unescaped).
  const TStringList& ValueParts() const { return value_parts_; }
  // Value piece index, empty when the value has fewer pieces.
  std::string Piece(int index) const;
  // The value as one text: the first piece of a legacy card, the whole unescaped value of a
  // standard card.
  std::string Text() const;
  // The value as lines of text: every piece of a legacy card, the whole unescaped value of a
  // standard card split at its line breaks.
  std::vector<std::string> TextLines() const;
  // True when one of the parameters (not the name) equals parameter, case ignored.
  bool HasParameter(const std::string& parameter) const;
  TzuCardStyle Style() const { return style_; }

 private:
  // Takes the property starting at line index into the buffer and splits it; returns the
  // index of the first line after it.
  int Take(int index);
  void SplitLegacy();
  void SplitStandard();

  TStringList& lines_;  // not owned
  TzuCardStyle style_;
  std::string buffer_;
  std::string value_;  // standard cards: the decoded value, still escaped
  TStringList name_parts_;
  TStringList value_parts_;
};

class TzuNameRec {
 public:
  const std::string& FamilyName() const { return family_name_; }
  void SetFamilyName(const std::string& value) { family_name_ = value; }
  const std::string& GivenName() const { return given_name_; }
  void SetGivenName(const std::string& value) { given_name_ = value; }
  const std::string& AdditionalNames() const { return additional_names_; }
  void SetAdditionalNames(const std::string& value) { additional_names_ = value; }
  const std::string& Prefix() const { return prefix_; }
  void SetPrefix(const std::string& value) { prefix_ = value; }
  const std::string& Suffix() const { return suffix_; }
  void SetSuffix(const std::string& value) { suffix_ = value; }

  void Assign(const TzuNameRec& source) { *this = source; }
  void Clear() { *this = TzuNameRec(); }
  bool Empty() const;
  // Reads N; false when the card has none.
  bool ReadFrom(TStringList& lines, TzuCardStyle style);
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuNameRec&) const = default;

 private:
  std::string family_name_, given_name_, additional_names_, prefix_, suffix_;
};

class TzuIdentification {
 public:
  TzuNameRec& Name() { return name_; }
  const TzuNameRec& Name() const { return name_; }
  void SetName(const TzuNameRec& value) { name_.Assign(value); }
  const std::string& FormattedName() const { return formatted_name_; }
  void SetFormattedName(const std::string& value) { formatted_name_ = value; }

  void Assign(const TzuIdentification& source) { *this = source; }
  void Clear() { *this = TzuIdentification(); }
  // Reads N, then FN. A standard card without a name in N takes the name from FN, split at
  // its last blank into given and family name.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuIdentification&) const = default;

 private:
  TzuNameRec name_;
  std::string formatted_name_;
};

class TzuAddressRec {
 public:
  TzuAddressAttributes Attributes() const { return attributes_; }
  void SetAttributes(TzuAddressAttributes value) { attributes_ = value; }
  const std::string& POAddress() const { return po_address_; }
  void SetPOAddress(const std::string& value) { po_address_ = value; }
  const std::string& ExtendedAddress() const { return extended_address_; }
  void SetExtendedAddress(const std::string& value) { extended_address_ = value; }
  const std::string& Street() const { return street_; }
  void SetStreet(const std::string& value) { street_ = value; }
  const std::string& Locality() const { return locality_; }
  void SetLocality(const std::string& value) { locality_ = value; }
  const std::string& Region() const { return region_; }
  void SetRegion(const std::string& value) { region_ = value; }
  const std::string& PostalCode() const { return postal_code_; }
  void SetPostalCode(const std::string& value) { postal_code_ = value; }
  const std::string& Country() const { return country_; }
  void SetCountry(const std::string& value) { country_ = value; }

  void Assign(const TzuAddressRec& source) { *this = source; }
  void Clear() { *this = TzuAddressRec(); }
  // Reads the next ADR.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  // Fills the address from an ADR the parser holds.
  void ReadFrom(const TzuPropertyParser& parser);
  // No part of the address is filled (the attributes do not count).
  bool Empty() const;
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuAddressRec&) const = default;

 private:
  TzuAddressAttributes attributes_;
  std::string po_address_, extended_address_, street_, locality_, region_, postal_code_,
      country_;
};

class TzuDeliveryInfo {
 public:
  TzuAddressRec& Address1() { return address1_; }
  const TzuAddressRec& Address1() const { return address1_; }
  void SetAddress1(const TzuAddressRec& value) { address1_.Assign(value); }
  TzuAddressRec& Address2() { return address2_; }
  const TzuAddressRec& Address2() const { return address2_; }
  void SetAddress2(const TzuAddressRec& value) { address2_.Assign(value); }
  // The card's further ADR properties, after the second, in card order.
  std::vector<TzuAddressRec>& MoreAddresses() { return more_addresses_; }
  const std::vector<TzuAddressRec>& MoreAddresses() const { return more_addresses_; }
  // Address1, Address2 and the further addresses, in card order.
  std::vector<TzuAddressRec> Addresses() const;

  void Assign(const TzuDeliveryInfo& source) { *this = source; }
  void Clear() { *this = TzuDeliveryInfo(); }
  // Reads the first ADR into Address1, the second into Address2 and the rest into
  // MoreAddresses.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuDeliveryInfo&) const = default;

 private:
  TzuAddressRec address1_, address2_;
  std::vector<TzuAddressRec> more_addresses_;
};

class TzuPhoneRec {
 public:
  TzuPhoneAttributes Attributes() const { return attributes_; }
  void SetAttributes(TzuPhoneAttributes value) { attributes_ = value; }
  const std::string& Number() const { return number_; }
  void SetNumber(const std::string& value) { number_ = value; }

  void Assign(const TzuPhoneRec& source) { *this = source; }
  void Clear() { *this = TzuPhoneRec(); }
  // Reads the next TEL.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  // Fills the phone from a TEL the parser holds.
  void ReadFrom(const TzuPropertyParser& parser);
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuPhoneRec&) const = default;

 private:
  TzuPhoneAttributes attributes_;
  std::string number_;
};

class TzuEmailRec {
 public:
  TzuEmailType EmailType() const { return email_type_; }
  void SetEmailType(TzuEmailType value) { email_type_ = value; }
  const std::string& Address() const { return address_; }
  void SetAddress(const std::string& value) { address_ = value; }

  void Assign(const TzuEmailRec& source) { *this = source; }
  void Clear() { *this = TzuEmailRec(); }
  // Reads the next EMAIL.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuEmailRec&) const = default;

 private:
  TzuEmailType email_type_ = zueDefault;
  std::string address_;
};

class TzuTelecomInfo {
 public:
  TzuPhoneRec& Phone1() { return phone1_; }
  const TzuPhoneRec& Phone1() const { return phone1_; }
  void SetPhone1(const TzuPhoneRec& value) { phone1_.Assign(value); }
  TzuPhoneRec& Phone2() { return phone2_; }
  const TzuPhoneRec& Phone2() const { return phone2_; }
  void SetPhone2(const TzuPhoneRec& value) { phone2_.Assign(value); }
  TzuPhoneRec& Phone3() { return phone3_; }
  const TzuPhoneRec& Phone3() const { return phone3_; }
  void SetPhone3(const TzuPhoneRec& value) { phone3_.Assign(value); }
  // The card's further TEL properties, after the third, in card order.
  std::vector<TzuPhoneRec>& MorePhones() { return more_phones_; }
  const std::vector<TzuPhoneRec>& MorePhones() const { return more_phones_; }
  // Phone1, Phone2, Phone3 and the further phones, in card order.
  std::vector<TzuPhoneRec> Phones() const;
  TzuEmailRec& Email1() { return email1_; }
  const TzuEmailRec& Email1() const { return email1_; }
  void SetEmail1(const TzuEmailRec& value) { email1_.Assign(value); }
  TzuEmailRec& Email2() { return email2_; }
  const TzuEmailRec& Email2() const { return email2_; }
  void SetEmail2(const TzuEmailRec& value) { email2_.Assign(value); }

  void Assign(const TzuTelecomInfo& source) { *this = source; }
  void Clear() { *this = TzuTelecomInfo(); }
  // Reads the first three TEL into Phone1..Phone3 and the rest into MorePhones, then the
  // first two EMAIL.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  // Writes Phone1..Phone3, the further phones, then the e-mail addresses.
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuTelecomInfo&) const = default;

 private:
  TzuPhoneRec phone1_, phone2_, phone3_;
  std::vector<TzuPhoneRec> more_phones_;
  TzuEmailRec email1_, email2_;
};

class TzuCompanyRec {
 public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& value) { name_ = value; }
  const std::string& AUnit() const { return unit_; }
  void SetAUnit(const std::string& value) { unit_ = value; }

  void Assign(const TzuCompanyRec& source) { *this = source; }
  void Clear() { *this = TzuCompanyRec(); }
  // Reads ORG.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuCompanyRec&) const = default;

 private:
  std::string name_, unit_;
};

class TzuBusinessInfo {
 public:
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& value) { title_ = value; }
  const std::string& Role() const { return role_; }
  void SetRole(const std::string& value) { role_ = value; }
  TzuCompanyRec& Company() { return company_; }
  const TzuCompanyRec& Company() const { return company_; }
  void SetCompany(const TzuCompanyRec& value) { company_.Assign(value); }

  void Assign(const TzuBusinessInfo& source) { *this = source; }
  void Clear() { *this = TzuBusinessInfo(); }
  // Reads ORG, TITLE, ROLE.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuBusinessInfo&) const = default;

 private:
  std::string title_, role_;
  TzuCompanyRec company_;
};

class TzuExplanatoryInfo {
 public:
  TStringList& Comment() { return comment_; }
  const TStringList& Comment() const { return comment_; }
  void SetComment(const TStringList& value) { comment_.Assign(value); }
  const std::string& URL1() const { return url1_; }
  void SetURL1(const std::string& value) { url1_ = value; }
  const std::string& URL2() const { return url2_; }
  void SetURL2(const std::string& value) { url2_ = value; }

  void Assign(const TzuExplanatoryInfo& source);
  void Clear();
  // Reads NOTE, then URL twice.
  void ReadFrom(TStringList& lines, TzuCardStyle style);
  void WriteTo(TStringList& lines) const;
  bool operator==(const TzuExplanatoryInfo& other) const;

 private:
  TStringList comment_;  // one entry per comment line
  std::string url1_, url2_;
};
