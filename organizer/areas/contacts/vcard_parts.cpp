// Card parts: writing our line format, and reading legacy and standard card properties.
#include "organizer/areas/contacts/vcard_parts.h"

#include <QByteArray>
#include <QStringDecoder>

#include <array>

namespace {

// Turns the parts of a card into property lines and fills them again from such lines. Each part's
// ReadFrom builds a TzuPropertyParser over the caller's line list; the parser finds a property,
// deletes its lines from that shared list and splits it by the card's style, and the part copies
// the pieces it wants. Because a read consumes what it finds, reading the same name again yields
// the next occurrence, so the order of the reads decides which slot gets which property. Writing
// goes the other way: every WriteTo leaves out a property without content and appends the others
// through AddLine.
const std::array<std::string, kAddressTypeCount> kAddressParameters = {
    "DOM", "INTL", "POSTAL", "PARCEL", "HOME", "WORK"};
// Indexed by TzuPhoneType, as the address and e-mail tables are by their own enumerations. The
// entries must stay in enumerator order, or types are read and written under the wrong names.
const std::array<std::string, kPhoneTypeCount> kPhoneParameters = {
    "PREF", "WORK", "HOME", "VOICE", "FAX", "MSG", "CELL",
    "PAGER", "BBS", "MODEM", "CAR", "ISDN", "VIDEO"};
const std::array<std::string, kEmailTypeCount> kEmailParameters = {
    "", "AOL", "APPLELINK", "ATTMAIL", "CIS", "EWORLD", "INTERNET",
    "IBMMAIL", "MCIMAIL", "POWERSHARE", "PRODIGY", "TLX", "X400"};

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Adds text as one line of the card. A line break inside a value goes on in a continuation
// line, so that what follows it can never be taken for a property of its own.
void AddLine(TStringList& lines, const std::string& text) {
  // The text "a", CR LF, "b" becomes the two lines "a" and "  b". An empty text still adds one
  // empty line, and a break at the very end adds a last line of two blanks.
  size_t start = 0;
  bool first = true;
  while (true) {
    size_t end = start;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    lines.Add(first ? text.substr(start, end - start) : "  " + text.substr(start, end - start));
    first = false;
    if (end == text.size()) break;
    // CR LF counts as one break; without this step the LF would produce an extra blank
    // continuation line.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

std::vector<std::string> Split(const std::string& text, char separator) {
  // Starting with one piece means the result is never empty: an empty text gives one empty piece,
  // and "a;;b" gives "a", "" and "b".
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator) pieces.emplace_back();
    else pieces.back().push_back(c);
  }
  return pieces;
}

// ---- standard cards ----

// Index of the first c outside double quotes, npos when none.
size_t FindOutsideQuotes(const std::string& text, char c, size_t from = 0) {
  // The scan starts in the unquoted state, so from must not lie inside a quoted section. After a
  // quote that is never closed, nothing more is found.
  bool quoted = false;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    else if (text[i] == c && !quoted) return i;
  }
  return std::string::npos;
}

std::vector<std::string> SplitOutsideQuotes(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t end = FindOutsideQuotes(text, separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return pieces;
    // The separator was found outside quotes, so the next search may start unquoted again, as
    // FindOutsideQuotes requires.
    start = end + 1;
  }
}

// Removes every double quote, not just an enclosing pair, and then trims.
std::string Unquoted(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '"') out.push_back(c);
  return Trim(out);
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character, which
// DecodeQuotedPrintable uses as its test.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Quoted-printable: "=XX" is the byte XX; an "=" not followed by two hex digits stays.
std::string DecodeQuotedPrintable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so an "=" among the last two characters is copied as
    // it is.
    if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      // Produces bytes, not characters: "=C3" gives 12 * 16 + 3 = 195, and only together with a
      // following "=A9" does it form one UTF-8 letter. Character set conversion therefore has to
      // come afterwards.
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoder works lazily: the bytes are decoded when the result is converted to QString. The
  // otherwise unused variable is what makes hasError() meaningful. fromRawData does not copy,
  // which is fine because text outlives the call.
  QString decoded = decoder(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
  return !decoder.hasError();
}

// Converts a value to UTF-8 from the card's character set. Without one (or with one we do
// not know) UTF-8 text stays and anything else is taken as Windows Latin-1.
std::string ToUtf8(const std::string& text, const std::string& charset) {
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  // A card declaring UTF-8 or US-ASCII goes through the validity check below, so bytes that
  // contradict the declaration still get the Windows fallback.
  if (!charset.empty() && !SameText(charset, "UTF-8") && !SameText(charset, "US-ASCII")) {
    QStringDecoder decoder(charset.c_str());
    if (decoder.isValid()) return QString(decoder(bytes)).toUtf8().toStdString();
  }
  if (IsValidUtf8(text)) return text;
  QStringDecoder windows_latin("windows-1252");
  // A lone byte E9, for instance, is not valid UTF-8 and becomes "é" here.
  if (windows_latin.isValid()) return QString(windows_latin(bytes)).toUtf8().toStdString();
  // Qt may be built without a windows-1252 converter. Latin-1 needs none and differs only for the
  // bytes 80 to 9F.
  return QString::fromLatin1(bytes).toUtf8().toStdString();
}

// The escapes of standard text values: \\ \, \; and \n (or \N) for a line break. Any other
// backslash stays as it is.
std::string Unescape(const std::string& text) {
  // One pass from left to right, each escape consumed as a pair: two backslashes followed by "n"
  // give a backslash and "n", not a line break. A backslash at the very end stays.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\' || next == ',' || next == ';') {
        out.push_back(next);
        ++i;
        continue;
      }
      if (next == 'n' || next == 'N') {
        out.push_back('\n');
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Splits at every ";" that no backslash escapes.
std::vector<std::string> SplitUnescaped(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      // The pair is kept still escaped, so callers must run Unescape on each piece. Skipping both
      // characters also makes the ";" after an escaped backslash a real separator.
      pieces.back() += text.substr(i, 2);
      ++i;
    } else if (text[i] == ';') {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(text[i]);
    }
  }
  return pieces;
}

// Deletes lines [from, to). A long run goes in one pass: deleting line by line would move
// the rest of the card once per line.
void DeleteLines(TStringList& lines, int from, int to) {
  // A single line is the usual case and needs no copy of the list.
  if (to - from == 1) {
    lines.Delete(from);
    return;
  }
  TStringList rest;
  for (int i = 0; i < lines.Count(); ++i)
    if (i < from || i >= to) rest.Add(lines[i]);
  lines.Assign(rest);
}

// A property name as the lines are searched for it: upper case, without a trailing colon.
std::string PropertyKey(const std::string& property_name) {
  std::string name = UpperCase(property_name);
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

// The line starts the property name (given as PropertyKey makes it): the name in any case,
// then ":" or ";". Lines are taken untrimmed, so a continuation line never matches.
bool IsPropertyLine(const std::string& line, const std::string& name) {
  // The strict size comparison guarantees a character after the name. Requiring ":" or ";" there
  // keeps a search for "N" from matching "NOTE:".
  return line.size() > name.size() && UpperCase(line.substr(0, name.size())) == name &&
         (line[name.size()] == ':' || line[name.size()] == ';');
}

bool StartsWithText(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// The type is used as an index without a range check, so it must be one of the enumerators. The
// reference stays valid while the program runs.
const std::string& AddressTypeParameter(TzuAddressType type) { return kAddressParameters[type]; }
const std::string& PhoneTypeParameter(TzuPhoneType type) { return kPhoneParameters[type]; }
const std::string& EmailTypeParameter(TzuEmailType type) { return kEmailParameters[type]; }

// ---- TzuPropertyParser ----

bool TzuPropertyParser::Read(const std::string& property_name) {
  // Cleared before the search, so a failed Read leaves nothing of the previous property behind.
  buffer_.clear();
  value_.clear();
  name_parts_.Clear();
  value_parts_.Clear();
  const std::string name = PropertyKey(property_name);
  for (int i = 0; i < lines_.Count(); ++i) {
    if (IsPropertyLine(lines_[i], name)) {
      // Take runs first, as an argument, and copies the text into the parser before the lines
      // disappear from the list.
      DeleteLines(lines_, i, Take(i));
      return true;
    }
  }
  return false;
}

void TzuPropertyParser::ReadEach(const std::string& property_name,
                                 const std::function<void(const TzuPropertyParser&)>& each) {
  // The list stays unchanged during the walk and is replaced once at the end, so the callback must
  // not alter it. Without a match, both the list and the parser's parts stay as they were.
  const std::string name = PropertyKey(property_name);
  TStringList rest;
  bool found = false;
  for (int i = 0; i < lines_.Count();) {
    if (IsPropertyLine(lines_[i], name)) {
      // Take returns at least i + 1, so the loop always advances, and it skips continuation lines
      // along with their property.
      i = Take(i);
      each(*this);
      found = true;
    } else {
      rest.Add(lines_[i++]);
    }
  }
  if (found) lines_.Assign(rest);
}

int TzuPropertyParser::Take(int index) {
  buffer_ = Trim(lines_[index]);
  value_.clear();
  name_parts_.Clear();
  value_parts_.Clear();
  int end = index + 1;
  if (style_ == TzuCardStyle::Legacy) {
    // Starting at "NOTE:a", the lines "  b" and " " give the buffer "NOTE:a b" and an end of index
    // + 3: a line of blanks is consumed but adds nothing. A completely empty line ends the
    // property.
    while (end < lines_.Count() && !lines_[end].empty() &&
           (lines_[end][0] == ' ' || lines_[end][0] == '\t')) {
      const std::string more = Trim(lines_[end]);
      if (!more.empty()) buffer_ += " " + more;
      ++end;
    }
  }
  if (style_ == TzuCardStyle::Legacy)
    SplitLegacy();
  else
    SplitStandard();
  return end;
}

void TzuPropertyParser::SplitLegacy() {
  const size_t colon = buffer_.find(':');
  // A line such as "TEL;HOME" matches by its ";" but has no value; both part lists then stay empty
  // and Piece returns empty strings.
  if (colon == std::string::npos) return;
  // Only the first colon divides name and value, so "NOTE:at 10:30" keeps its second colon.
  // "TEL;HOME:1;2" gives the name parts "TEL", "HOME" and the value parts "1", "2".
  for (const std::string& piece : Split(buffer_.substr(0, colon), ';')) name_parts_.Add(piece);
  for (const std::string& piece : Split(buffer_.substr(colon + 1), ';')) value_parts_.Add(piece);
}

void TzuPropertyParser::SplitStandard() {
  // A quoted parameter value may itself contain ":" or ";", so these are looked for outside quotes
  // only.
  const size_t colon = FindOutsideQuotes(buffer_, ':');
  if (colon == std::string::npos) return;
  const std::vector<std::string> names = SplitOutsideQuotes(buffer_.substr(0, colon), ';');
  name_parts_.Add(names[0]);
  bool quoted_printable = false;
  std::string charset;
  for (size_t i = 1; i < names.size(); ++i) {
    const size_t equals = names[i].find('=');
    // Without an "=", equals is npos and substr returns the whole parameter.
    const std::string key = Trim(names[i].substr(0, equals));
    if (equals == std::string::npos) {  // a bare parameter, as 2.1 writes types
      // Encoding names are kept out of name_parts_, where they would look like types to
      // HasParameter.
      if (SameText(key, "QUOTED-PRINTABLE")) quoted_printable = true;
      else if (!SameText(key, "BASE64") && !SameText(key, "8BIT") && !SameText(key, "7BIT"))
        name_parts_.Add(key);
      continue;
    }
    const std::string value = names[i].substr(equals + 1);
    if (SameText(key, "TYPE")) {
      // Handles TYPE=home,work as well as TYPE="home,work": the outer split leaves a quoted list
      // whole, and the inner one divides it once its quotes are gone.
      for (const std::string& type : SplitOutsideQuotes(value, ','))
        for (const std::string& member : Split(Unquoted(type), ','))
          if (!Trim(member).empty()) name_parts_.Add(Trim(member));
    } else if (SameText(key, "PREF")) {
      // The rank is dropped: PREF=1 and PREF=2 both count as the plain "PREF" type.
      name_parts_.Add("PREF");
    } else if (SameText(key, "ENCODING")) {
      quoted_printable = SameText(Unquoted(value), "QUOTED-PRINTABLE");
    } else if (SameText(key, "CHARSET")) {
      charset = Unquoted(value);
    }
  }
  std::string value = buffer_.substr(colon + 1);
  // The order matters: quoted-printable gives back the raw bytes, the character set applies to
  // those bytes, and the value is split before unescaping so that an escaped ";" stays inside its
  // piece. value_ remains escaped for Text and TextLines to unescape as a whole.
  if (quoted_printable) value = DecodeQuotedPrintable(value);
  value_ = ToUtf8(value, charset);
  for (const std::string& piece : SplitUnescaped(value_)) value_parts_.Add(Unescape(piece));
}

std::string TzuPropertyParser::Piece(int index) const {
  // Lets callers ask for every position of a shortened value: "N:Berg;Anna" simply leaves the last
  // three name fields empty. The index must not be negative.
  return index < value_parts_.Count() ? value_parts_[index] : std::string();
}

std::string TzuPropertyParser::Text() const {
  if (style_ == TzuCardStyle::Legacy) return Piece(0);
  // Uses the whole value rather than the pieces, so an unescaped ";" in a standard card's text is
  // not lost.
  return Unescape(value_);
}

std::vector<std::string> TzuPropertyParser::TextLines() const {
  std::vector<std::string> result;
  if (style_ == TzuCardStyle::Legacy) {
    for (int i = 0; i < value_parts_.Count(); ++i) result.push_back(value_parts_[i]);
    return result;
  }
  TStringList lines;
  lines.SetText(Unescape(value_));
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  // A NOTE that is present but empty counts as one empty line. The filled buffer_ tells it from a
  // property that was not found, which gives no lines.
  if (result.empty() && !buffer_.empty()) result.emplace_back();
  return result;
}

bool TzuPropertyParser::HasParameter(const std::string& parameter) const {
  // Starts at 1 because entry 0 is the property name.
  for (int i = 1; i < name_parts_.Count(); ++i)
    if (SameText(name_parts_[i], parameter)) return true;
  return false;
}

// ---- names ----

bool TzuNameRec::Empty() const {
  return family_name_.empty() && given_name_.empty() && additional_names_.empty() &&
         prefix_.empty() && suffix_.empty();
}

bool TzuNameRec::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  TzuPropertyParser parser(lines, style);
  if (!parser.Read("N")) return false;
  // The positions are fixed by the N property and must match the order in WriteTo.
  family_name_ = parser.Piece(0);
  given_name_ = parser.Piece(1);
  additional_names_ = parser.Piece(2);
  prefix_ = parser.Piece(3);
  suffix_ = parser.Piece(4);
  return true;
}

void TzuNameRec::WriteTo(TStringList& lines) const {
  if (Empty()) return;
  // All four separators are written even around empty fields, since position alone identifies a
  // field: "N:Berg;Anna;;;".
  AddLine(lines, "N:" + family_name_ + ";" + given_name_ + ";" + additional_names_ + ";" +
                     prefix_ + ";" + suffix_);
}

void TzuIdentification::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  name_.ReadFrom(lines, style);
  TzuPropertyParser parser(lines, style);
  if (parser.Read("FN")) formatted_name_ = parser.Text();
  // Runs after both reads, since it needs to know that N gave no name and what FN holds.
  if (style == TzuCardStyle::Standard && name_.Empty()) {
    const std::string full = Trim(formatted_name_);
    // "Anna Maria Berg" has its last blank at 10, giving "Anna Maria" and "Berg". Trimming first
    // keeps a trailing blank from being taken as the split point. A single word becomes the family
    // name.
    const size_t blank = full.find_last_of(' ');
    if (blank == std::string::npos) {
      name_.SetFamilyName(full);
    } else {
      name_.SetGivenName(Trim(full.substr(0, blank)));
      name_.SetFamilyName(full.substr(blank + 1));
    }
  }
}

void TzuIdentification::WriteTo(TStringList& lines) const {
  if (!formatted_name_.empty()) AddLine(lines, "FN:" + formatted_name_);
  name_.WriteTo(lines);
}

// ---- addresses ----

void TzuAddressRec::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  TzuPropertyParser parser(lines, style);
  // Passes the parser to the other overload, which ReadEach callbacks use too, so both routes fill
  // an address alike. Without an ADR the record stays cleared.
  if (parser.Read("ADR")) ReadFrom(parser);
}

void TzuAddressRec::ReadFrom(const TzuPropertyParser& parser) {
  Clear();
  po_address_ = parser.Piece(0);
  extended_address_ = parser.Piece(1);
  street_ = parser.Piece(2);
  locality_ = parser.Piece(3);
  region_ = parser.Piece(4);
  postal_code_ = parser.Piece(5);
  country_ = parser.Piece(6);
  // Each known parameter sets its own bit: HOME and WORK, values 4 and 5, set 16 + 32 = 48.
  // Unknown parameters are ignored.
  for (int t = 0; t < kAddressTypeCount; ++t)
    if (parser.HasParameter(kAddressParameters[t]))
      attributes_.Include(static_cast<TzuAddressType>(t));
}

bool TzuAddressRec::Empty() const {
  return po_address_.empty() && extended_address_.empty() && street_.empty() &&
         locality_.empty() && region_.empty() && postal_code_.empty() && country_.empty();
}

void TzuAddressRec::WriteTo(TStringList& lines) const {
  // Attributes alone do not produce a line. An empty first address is therefore skipped, and the
  // second becomes the card's first ADR, which a later read puts into address1_.
  if (Empty()) return;
  std::string line = "ADR";
  for (int t = 0; t < kAddressTypeCount; ++t)
    if (attributes_.Contains(static_cast<TzuAddressType>(t))) line += ";" + kAddressParameters[t];
  AddLine(lines, line + ":" + po_address_ + ";" + extended_address_ + ";" + street_ + ";" +
                     locality_ + ";" + region_ + ";" + postal_code_ + ";" + country_);
}

std::vector<TzuAddressRec> TzuDeliveryInfo::Addresses() const {
  // Holds at least two entries, since the fixed addresses are included even when empty. They are
  // copies: changing them does not change the card.
  std::vector<TzuAddressRec> all = {address1_, address2_};
  all.insert(all.end(), more_addresses_.begin(), more_addresses_.end());
  return all;
}

void TzuDeliveryInfo::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  // The two single reads must come first: they remove their lines, so ReadEach finds only the
  // third ADR and those after it.
  address1_.ReadFrom(lines, style);
  address2_.ReadFrom(lines, style);
  TzuPropertyParser(lines, style).ReadEach("ADR", [this](const TzuPropertyParser& parser) {
    // emplace_back returns the new element, which is filled in place.
    more_addresses_.emplace_back().ReadFrom(parser);
  });
}

void TzuDeliveryInfo::WriteTo(TStringList& lines) const {
  address1_.WriteTo(lines);
  address2_.WriteTo(lines);
  for (const TzuAddressRec& address : more_addresses_) address.WriteTo(lines);
}

// ---- telecom ----

void TzuPhoneRec::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  TzuPropertyParser parser(lines, style);
  if (parser.Read("TEL")) ReadFrom(parser);
}

void TzuPhoneRec::ReadFrom(const TzuPropertyParser& parser) {
  Clear();
  number_ = parser.Text();
  // The prefix is matched in any case. Whatever follows the number in the URI stays:
  // "tel:555;ext=5" gives "555;ext=5".
  if (parser.Style() == TzuCardStyle::Standard && StartsWithText(number_, "tel:"))
    number_ = number_.substr(4);  // 4.0 writes numbers as tel: URIs
  for (int t = 0; t < kPhoneTypeCount; ++t)
    if (parser.HasParameter(kPhoneParameters[t])) attributes_.Include(static_cast<TzuPhoneType>(t));
}

void TzuPhoneRec::WriteTo(TStringList& lines) const {
  if (number_.empty()) return;
  std::string line = "TEL";
  for (int t = 0; t < kPhoneTypeCount; ++t)
    if (attributes_.Contains(static_cast<TzuPhoneType>(t))) line += ";" + kPhoneParameters[t];
  AddLine(lines, line + ":" + number_);
}

void TzuEmailRec::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  TzuPropertyParser parser(lines, style);
  if (!parser.Read("EMAIL")) return;
  address_ = parser.Text();
  // A later match replaces an earlier one, so with several types the highest enumerator wins: AOL
  // (1) and INTERNET (6) together give zueInternet, whatever their order in the card. Without a
  // match the default set by Clear stays.
  for (int t = 0; t < kEmailTypeCount; ++t)
    if (parser.HasParameter(kEmailParameters[t])) email_type_ = static_cast<TzuEmailType>(t);
}

void TzuEmailRec::WriteTo(TStringList& lines) const {
  if (address_.empty()) return;
  AddLine(lines, "EMAIL;" + kEmailParameters[email_type_] + ":" + address_);
}

std::vector<TzuPhoneRec> TzuTelecomInfo::Phones() const {
  // At least three entries, empty phones included, all of them copies.
  std::vector<TzuPhoneRec> all = {phone1_, phone2_, phone3_};
  all.insert(all.end(), more_phones_.begin(), more_phones_.end());
  return all;
}

void TzuTelecomInfo::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  // The same order rule as for addresses: three single reads, then ReadEach for what they left. A
  // third EMAIL is not read and stays in the list.
  phone1_.ReadFrom(lines, style);
  phone2_.ReadFrom(lines, style);
  phone3_.ReadFrom(lines, style);
  TzuPropertyParser(lines, style).ReadEach("TEL", [this](const TzuPropertyParser& parser) {
    more_phones_.emplace_back().ReadFrom(parser);
  });
  email1_.ReadFrom(lines, style);
  email2_.ReadFrom(lines, style);
}

void TzuTelecomInfo::WriteTo(TStringList& lines) const {
  phone1_.WriteTo(lines);
  phone2_.WriteTo(lines);
  phone3_.WriteTo(lines);
  for (const TzuPhoneRec& phone : more_phones_) phone.WriteTo(lines);
  email1_.WriteTo(lines);
  email2_.WriteTo(lines);
}

// ---- business ----

void TzuCompanyRec::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  TzuPropertyParser parser(lines, style);
  if (!parser.Read("ORG")) return;
  // Only the organisation and its first unit are kept; further ORG pieces are ignored.
  name_ = parser.Piece(0);
  unit_ = parser.Piece(1);
}

void TzuCompanyRec::WriteTo(TStringList& lines) const {
  // One filled field is enough. The ";" is always written, so a unit without a name gives
  // "ORG:;Sales" and is read back as a unit.
  if (name_.empty() && unit_.empty()) return;
  AddLine(lines, "ORG:" + name_ + ";" + unit_);
}

void TzuBusinessInfo::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  company_.ReadFrom(lines, style);
  TzuPropertyParser parser(lines, style);
  // One parser can serve several properties because Read resets its parts each time, and Text
  // returns a copy that outlasts the next Read.
  if (parser.Read("TITLE")) title_ = parser.Text();
  if (parser.Read("ROLE")) role_ = parser.Text();
}

void TzuBusinessInfo::WriteTo(TStringList& lines) const {
  company_.WriteTo(lines);
  if (!title_.empty()) AddLine(lines, "TITLE:" + title_);
  if (!role_.empty()) AddLine(lines, "ROLE:" + role_);
}

// ---- explanatory ----

void TzuExplanatoryInfo::Assign(const TzuExplanatoryInfo& source) {
  comment_.Assign(source.comment_);
  url1_ = source.url1_;
  url2_ = source.url2_;
}

void TzuExplanatoryInfo::Clear() {
  comment_.Clear();
  url1_.clear();
  url2_.clear();
}

bool TzuExplanatoryInfo::operator==(const TzuExplanatoryInfo& other) const {
  // The counts are compared first, so the loop below can index both lists with the same i.
  if (url1_ != other.url1_ || url2_ != other.url2_ || comment_.Count() != other.comment_.Count())
    return false;
  for (int i = 0; i < comment_.Count(); ++i)
    if (comment_[i] != other.comment_[i]) return false;
  return true;
}

void TzuExplanatoryInfo::ReadFrom(TStringList& lines, TzuCardStyle style) {
  Clear();
  TzuPropertyParser parser(lines, style);
  if (parser.Read("NOTE"))
    for (const std::string& line : parser.TextLines()) comment_.Add(line);
  if (parser.Read("URL")) url1_ = parser.Text();
  // Finds the second URL, because the first Read has already deleted its own line.
  if (parser.Read("URL")) url2_ = parser.Text();
}

void TzuExplanatoryInfo::WriteTo(TStringList& lines) const {
  // Tests the number of entries, not their text: a comment of one empty line still writes "NOTE:",
  // a comment without entries writes nothing.
  if (comment_.Count() > 0) {
    AddLine(lines, "NOTE:" + comment_[0]);
    // The indent marks these lines as continuations of NOTE, so a comment line reading "TEL:1" is
    // not mistaken for a phone.
    for (int i = 1; i < comment_.Count(); ++i) AddLine(lines, "  " + comment_[i]);
  }
  if (!url1_.empty()) AddLine(lines, "URL:" + url1_);
  if (!url2_.empty()) AddLine(lines, "URL:" + url2_);
}
