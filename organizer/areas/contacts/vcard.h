// TzuVCard: one electronic business card, read from and written to ".vcf" files.
//
// Writing produces our own format, byte for byte:
//   BEGIN:VCARD / VERSION:1.2 / FN / N / ADR x2 (and any further) / TEL x3 (and any
//   further) / EMAIL x2 / ORG / TITLE / ROLE / NOTE (further comment lines indented by two
//   blanks) / URL x2 / END:VCARD
// each line ended by CR LF, properties without content left out, values as stored. A line
// break inside a value is written as a continuation line.
//
// Reading takes the first card of a file: the lines after its first "BEGIN:VCARD" up to the
// card's "END:VCARD" (or up to the next "BEGIN:VCARD" or the end of the text when the card
// is cut off); a text without "BEGIN:VCARD" holds no card and fills nothing. A card marked
// "VERSION:1.2", or without a version, is read by our format's rules; any other version is
// read as a standard 2.1, 3.0 or 4.0 card (see TzuCardStyle). Properties the parts do not
// hold (BDAY, PHOTO, ...) are skipped.
#pragma once

#include <string>

#include "organizer/areas/contacts/vcard_parts.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"

// What a read found in the text besides the card's fields.
struct TzuReadResult {
  int Cards = 0;          // "BEGIN:VCARD" lines in the text: the cards it holds
  bool Complete = false;  // the card read ends with its "END:VCARD"

  bool operator==(const TzuReadResult&) const = default;
};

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

  // Reads the first card from the stream's start. Every part is cleared first.
  TzuReadResult ReadFromStream(TStream& stream);
  // Writes the card's lines, each followed by CR LF.
  void WriteToStream(TStream& stream) const;
  // Reads the first card of the file.
  // REQUIRES: a readable regular file; otherwise throws EStreamError.
  TzuReadResult LoadFromFile(const std::string& path);
  // Creates or overwrites the file; throws EStreamError when it cannot be written.
  void SaveToFile(const std::string& path) const;

  // The card's lines as WriteToStream writes them.
  TStringList Lines() const;
  // Reads the first card from lines as loaded from a file (one entry per line).
  TzuReadResult ReadFromLines(const TStringList& lines);

 private:
  TzuIdentification identification_;
  TzuDeliveryInfo delivery_info_;
  TzuTelecomInfo telecom_info_;
  TzuBusinessInfo business_info_;
  TzuExplanatoryInfo explanatory_info_;
};
