// The contact search.
#include "organizer/areas/contacts/contact_find.h"

#include "organizer/areas/contacts/sgrep.h"
#include "platform/db/dataset.h"
#include "platform/core/utf8_text.h"
#include "platform/db/field.h"

std::string SearchUpperCase(const std::string& text) { return Utf8UpperCase(text); }

std::vector<std::string> ContactSearchTexts(TDataSet& contacts) {
  std::vector<std::string> texts;
  for (int i = 0; i < contacts.Fields().Count(); ++i) {
    const TField& field = contacts.Fields()[i];
    const TFieldType type = field.DataType();
    if (type == ftString || type == ftWideString || type == ftFixedChar || type == ftMemo ||
        type == ftFmtMemo)
      texts.push_back(field.AsString());
  }
  return texts;
}

int FindMatchingContact(TSGrep& matcher, TDataSet& contacts, const std::vector<std::string>& hints,
                        int start, bool case_sensitive) {
  // A negative start counts as 0; a start at or past the end of hints skips the loop and gives -1.
  for (int card = std::max(start, 0); card < static_cast<int>(hints.size()); ++card) {
    int id = 0;
    try {
      // std::stoi throws for a hint that is empty, does not begin with a number or overflows int;
      // such a card is passed over and the search goes on.
      id = std::stoi(hints[static_cast<size_t>(card)]);
    } catch (const std::exception&) {
      continue;
    }
    // ContactSearchTexts reads the row found here. With hints "7", "x", "9" and start 1, "x" is
    // skipped and a match in contact 9 returns 2, the index and not the ID.
    if (!contacts.Locate("ID", Variant(id), 0)) continue;
    for (const std::string& text : ContactSearchTexts(contacts))
      if (matcher.MatchFirst(case_sensitive ? text : SearchUpperCase(text)) != -1) return card;
  }
  return -1;
}
