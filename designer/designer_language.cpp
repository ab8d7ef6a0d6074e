// The message table of the designer's menus.
#include "designer/designer_language.h"

// Looks captions up by entry number in an ordered map, where gaps such as 8 give an empty string,
// and shares one English table built on first use.
std::string TDesignerLanguage::Message(int entry) const {
  const auto it = Messages.find(entry);
  return it == Messages.end() ? std::string() : it->second;
}

const TDesignerLanguage& TDesignerLanguage::EnglishUS() {
  static const TDesignerLanguage english{
      "English (US)",
      {{1, "&File"}, {2, "&Edit"}, {3, "F&ormat"}, {4, "Fo&nt"}, {5, "&Paragraph"},
       {6, "&Insert"}, {7, "&Table"}, {10, "E&xit"}}};
  return english;
}
