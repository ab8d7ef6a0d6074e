// Display rules of the contacts area.
#include "organizer/areas/contacts/contact_display.h"

#include <cctype>

#include "organizer/controls/contacts_table_items.h"
#include "platform/core/string_list.h"
#include "platform/core/utf8_text.h"

std::string ContactSortLabel(int mode) {
  switch (mode) {
    case kSortByLastName: return "LAST";
    case kSortByFirstName: return "FIRST";
    case kSortByCompany: return "COMPANY";
    default: return std::string();
  }
}

namespace {

// The joining blank stays when a name is missing: "Ada" alone gives "Ada ", and no names at all
// give " ". The result is therefore never empty.
std::string FullName(const TContactNames& names) { return names.FirstName + " " + names.LastName; }

}  // namespace

// With both names missing, mode 1 still gives ", " and mode 2 " ". Within the three modes only a
// contact without company in mode 3 has an empty caption.
std::string ContactCardCaption(int mode, const TContactNames& names) {
  switch (mode) {
    case kSortByLastName: return names.LastName + ", " + names.FirstName;
    case kSortByFirstName: return names.FirstName + " " + names.LastName;
    case kSortByCompany: return names.CompanyName;
    default: return std::string();
  }
}

TCardLine ContactFirstSubItem(int mode, const TContactNames& names) {
  switch (mode) {
    case kSortByLastName:
    case kSortByFirstName: return {"Company:", names.CompanyName};
    case kSortByCompany: return {"Name:", FullName(names)};
    default: return {};
  }
}

TContactDetailLines ContactDetailLines(int mode, const TContactNames& names) {
  switch (mode) {
    case kSortByLastName:
    case kSortByFirstName: return {"Name:", FullName(names), "Company:", names.CompanyName};
    case kSortByCompany: return {"Company:", names.CompanyName, "Name:", FullName(names)};
    default: return {};
  }
}

void FillContactCard(TKWContactsTableItem& card, int mode, const TContactCardRow& row,
                     bool all_contacts_window) {
  std::string caption = ContactCardCaption(mode, row.Names);
  if (all_contacts_window && caption.empty()) caption = " ";
  card.SetCaption(caption);
  card.SetHint(std::to_string(row.ID));
  TStringList& lines = card.SubItems();
  const TCardLine first = ContactFirstSubItem(mode, row.Names);
  // Outside the three modes the first line has no name, and a value without a name must not be put
  // into the list.
  if (!first.Name.empty()) lines.SetValue(first.Name, first.Value);
  lines.SetValue("Position:", row.JobPosition);
  lines.SetValue("Phone1:", row.Phone1);
  lines.SetValue("Phone2:", row.Phone2);
  lines.SetValue("Email:", row.EMail1);
}

namespace {

// The letter A..Z a caption is filed under: its initial, upper-cased, an accented Latin
// letter as its plain letter; 0 for any other initial (a digit, a sign, another script).
char FilingLetter(const std::string& caption) {
  // Only the first byte of the filed text is looked at. A UTF-8 letter that FilingText leaves as
  // it is starts with a byte outside ASCII, which fails both range tests and ends as 0. The case
  // change is done by hand, so it does not depend on the locale.
  const std::string filed = FilingText(caption);
  const char first = filed.empty() ? '\0' : filed[0];
  const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  return upper >= 'A' && upper <= 'Z' ? upper : '\0';
}

}  // namespace

char ContactKeyLetter(const std::string& caption) {
  // Trimming happens here and not in FilingLetter, because ShowAllLetterTab needs the untrimmed
  // caption: "  zeta" is Z here, while " Zeta" turns to tab 1 there.
  const char letter = FilingLetter(Trim(caption));
  return letter != '\0' ? letter : 'A';
}

int ShowAllLetterTab(const std::string& caption) {
  const char letter = FilingLetter(caption);
  // N gives 78 - 65 + 1 = 14. The fallback 1 is the tab of A, in line with the 'A' that
  // ContactKeyLetter falls back to.
  return letter != '\0' ? letter - 'A' + 1 : 1;
}

// The conditions add up: each can only refuse, so a contact has to pass every one that is set.
// With BusinessOnly and PrivateOnly both set, no contact passes.
bool ContactPassesFilter(const TContactFilter& filter, bool business, bool in_categories) {
  if (!filter.Filtered) return true;
  if (!filter.Categories.empty() && !in_categories) return false;
  if (filter.BusinessOnly && !business) return false;
  if (filter.PrivateOnly && business) return false;
  return true;
}

std::string ContactMailURL(const std::string& address) {
  if (address.empty()) return std::string();
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "mailto:";
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    // "%" is in the list too, so that a "%41" typed in an address is not later decoded to "A".
    // Each escaped byte becomes two hex digits: "?" is 0x3F, high half 3 and low half 15, hence
    // "%3F". Bytes from 0x80 up are copied unchanged.
    if (byte <= 0x20 || byte == 0x7f || std::string("?#%\"<>\\^`{|}").find(c) != std::string::npos) {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    } else {
      url += c;
    }
  }
  return url;
}

std::string ContactWebURL(const std::string& text) {
  if (text.empty()) return std::string();
  // A scheme is letters, digits, "+", "-", "." after a first letter, then ":". A colon
  // followed by a digit is a port ("example.org:8080"), not a scheme.
  size_t end = 0;
  // The cast matters: std::isalpha is undefined for a negative value, which a non-ASCII char can
  // be. If the first character is no letter, end stays 0 and the text counts as having no scheme.
  if (std::isalpha(static_cast<unsigned char>(text[0]))) {
    end = 1;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '+' ||
            text[end] == '-' || text[end] == '.'))
      ++end;
  }
  const bool scheme = end > 0 && end < text.size() && text[end] == ':' &&
                      !(end + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[end + 1])));
  if (!scheme) return "http://" + text;
  std::string name = text.substr(0, end);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if ((name == "http" || name == "https" || name == "ftp") && text.compare(end, 3, "://") == 0)
    return text;
  return std::string();
}
