// The card component: files and streams, the first-card cut and the unfolding of standard
// cards before their properties are read.
#include "organizer/areas/contacts/vcard.h"

#include <sys/stat.h>

#include <vector>

namespace {

bool StartsWithBlank(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The part of a line before its value: up to the first colon outside double quotes.
std::string NamePart(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) return line.substr(0, i);
  }
  return line;
}

// "item1.TEL;..." -> "TEL;...": standard cards may put a group name before the property.
std::string WithoutGroup(const std::string& line) {
  const size_t name_end = line.find_first_of(";:");
  const size_t dot = line.substr(0, name_end).rfind('.');
  return dot == std::string::npos ? line : line.substr(dot + 1);
}

// Files written on Windows often start with the UTF-8 byte order mark.
std::string WithoutByteOrderMark(const std::string& line) {
  return line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? line.substr(3) : line;
}

// The line is the frame line text ("BEGIN:VCARD", "END:VCARD"), in any case, with blanks
// after it. A line starting with a blank continues a value and frames nothing.
bool IsFrameLine(const std::string& line, const char* text) {
  return !StartsWithBlank(line) && SameText(Trim(line), text);
}

bool IsQuotedPrintable(const std::string& line) {
  return UpperCase(NamePart(line)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// The version the card declares, empty when it declares none.
std::string CardVersion(const TStringList& lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    if (StartsWithBlank(lines[i])) continue;
    const std::string line = Trim(WithoutGroup(lines[i]));
    if (line.size() >= 8 && SameText(line.substr(0, 8), "VERSION:")) return Trim(line.substr(8));
  }
  return std::string();
}

// Joins the physical lines of a standard card into one line per property: a line starting
// with a blank or tab continues the one before (2.1 keeps that blank, later versions drop
// it), a quoted-printable value ending in "=" continues on the next line whatever it starts
// with, empty lines go. Group names are removed.
TStringList UnfoldStandard(const TStringList& lines, bool keep_fold_blank) {
  std::vector<std::string> joined;
  bool quoted_printable = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    if (!joined.empty()) {
      std::string& last = joined.back();
      if (quoted_printable && !last.empty() && last.back() == '=') {
        last.pop_back();
        last += line;
        continue;
      }
      if (StartsWithBlank(line)) {
        last.append(line, keep_fold_blank ? 0 : 1, std::string::npos);
        continue;
      }
    }
    if (Trim(line).empty()) continue;
    joined.push_back(WithoutGroup(line));
    quoted_printable = IsQuotedPrintable(joined.back());
  }
  TStringList out;
  for (std::string& line : joined) out.Add(line);
  return out;
}

}  // namespace

void TzuVCard::Clear() {
  identification_.Clear();
  delivery_info_.Clear();
  telecom_info_.Clear();
  business_info_.Clear();
  explanatory_info_.Clear();
}

void TzuVCard::Assign(const TzuVCard& source) {
  identification_.Assign(source.identification_);
  delivery_info_.Assign(source.delivery_info_);
  telecom_info_.Assign(source.telecom_info_);
  business_info_.Assign(source.business_info_);
  explanatory_info_.Assign(source.explanatory_info_);
}

TStringList TzuVCard::Lines() const {
  TStringList lines;
  lines.Add("BEGIN:VCARD");
  lines.Add("VERSION:1.2");
  identification_.WriteTo(lines);
  delivery_info_.WriteTo(lines);
  telecom_info_.WriteTo(lines);
  business_info_.WriteTo(lines);
  explanatory_info_.WriteTo(lines);
  lines.Add("END:VCARD");
  return lines;
}

TzuReadResult TzuVCard::ReadFromLines(const TStringList& lines) {
  Clear();
  TzuReadResult result;
  TStringList card;
  bool in_card = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = i == 0 ? WithoutByteOrderMark(lines[i]) : lines[i];
    if (IsFrameLine(line, "BEGIN:VCARD")) {
      ++result.Cards;
      in_card = result.Cards == 1;
    } else if (in_card && IsFrameLine(line, "END:VCARD")) {
      in_card = false;
      result.Complete = true;
    } else if (in_card) {
      card.Add(lines[i]);
    }
  }
  if (result.Cards == 0) return result;
  const std::string version = CardVersion(card);
  TzuCardStyle style = TzuCardStyle::Legacy;
  if (!version.empty() && version != "1.2") {
    style = TzuCardStyle::Standard;
    card = UnfoldStandard(card, version == "2.1");
  }
  identification_.ReadFrom(card, style);
  delivery_info_.ReadFrom(card, style);
  telecom_info_.ReadFrom(card, style);
  business_info_.ReadFrom(card, style);
  explanatory_info_.ReadFrom(card, style);
  return result;
}

TzuReadResult TzuVCard::ReadFromStream(TStream& stream) {
  stream.SetPosition(0);
  std::string text;
  char chunk[65536];
  for (int64_t got; (got = stream.Read(chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<size_t>(got));
  TStringList lines;
  lines.SetText(text);
  return ReadFromLines(lines);
}

void TzuVCard::WriteToStream(TStream& stream) const {
  const TStringList lines = Lines();
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\r\n";
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

TzuReadResult TzuVCard::LoadFromFile(const std::string& path) {
  TFileStream file(path, TFileStream::fmOpenRead);
  // Only a regular file has an end to read to: a folder reads as nothing at all, and a
  // device such as /dev/zero never ends.
  struct stat info {};
  if (fstat(file.Handle(), &info) != 0 || !S_ISREG(info.st_mode))
    throw EStreamError("Cannot open file \"" + path + "\". It is not a regular file");
  return ReadFromStream(file);
}

void TzuVCard::SaveToFile(const std::string& path) const {
  TFileStream file(path, TFileStream::fmCreate);
  WriteToStream(file);
}
