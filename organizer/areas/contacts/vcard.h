// TzuVCard: one electronic business card, read from and written to ".vcf" files.
//
// Writing produces our own format, byte for byte:
//   BEGIN:VCARD / VERSION:1.2 / FN / N / ADR x2 / TEL x3 / EMAIL x2 / ORG / TITLE / ROLE /
//   NOTE (further comment lines indented by two blanks) / URL x2 / END:VCARD
// each line ended by CR LF, properties without content left out, values as stored. A line
// break inside a value is written as a continuation line.
//
// Reading takes the first card of a file (up to its first "END:VCARD"). A card marked
// "VERSION:1.2", or without a version, is read by our format's rules; any other version is
// read as a standard 2.1, 3.0 or 4.0 card (see TzuCardStyle). Properties the parts do not
// hold (BDAY, PHOTO, ...) are skipped.
#pragma once

#include <string>

#include "organizer/areas/contacts/vcard_parts.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"

class TzuVCard {
 public:
  TzuVCard() = default;

  TzuIdentification& Identification() { return identification_; }
  const TzuIdentification& Identification() const { return identification_; }
  void SetIdentification(const TzuIdentification& value) { identification_.Assign(value); }
  TzuDeliveryInfo& DeliveryInfo() { return delivery_info_; }
  const TzuDeliveryInfo& DeliveryInfo() const { return delivery_info_; }
  void SetDeliveryInfo(const TzuDeliveryInfo& value) { delivery_info_.Assign(value); }
  TzuTelecomInfo& TelecomInfo() { return telecom_info_; }
  const TzuTelecomInfo& TelecomInfo() const { return telecom_info_; }
  void SetTelecomInfo(const TzuTelecomInfo& value) { telecom_info_.Assign(value); }
  TzuBusinessInfo& BusinessInfo() { return business_info_; }
  const TzuBusinessInfo& BusinessInfo() const { return business_info_; }
  void SetBusinessInfo(const TzuBusinessInfo& value) { business_info_.Assign(value); }
  TzuExplanatoryInfo& ExplanatoryInfo() { return explanatory_info_; }
  const TzuExplanatoryInfo& ExplanatoryInfo() const { return explanatory_info_; }
  void SetExplanatoryInfo(const TzuExplanatoryInfo& value) { explanatory_info_.Assign(value); }

  // Empties all five parts.
  void Clear();
  void Assign(const TzuVCard& source);

  // Reads the card from the stream's start. Every part is cleared first.
  void ReadFromStream(TStream& stream);
  // Writes the card's lines, each followed by CR LF.
  void WriteToStream(TStream& stream) const;
  // REQUIRES: a readable regular file; otherwise throws EStreamError.
  void LoadFromFile(const std::string& path);
  // Creates or overwrites the file; throws EStreamError when it cannot be written.
  void SaveToFile(const std::string& path) const;

  // The card's lines as WriteToStream writes them.
  TStringList Lines() const;
  // Reads the card from lines as loaded from a file (one entry per line).
  void ReadFromLines(const TStringList& lines);

 private:
  TzuIdentification identification_;
  TzuDeliveryInfo delivery_info_;
  TzuTelecomInfo telecom_info_;
  TzuBusinessInfo business_info_;
  TzuExplanatoryInfo explanatory_info_;
};
