// The designer's language: the message table its menus take their captions from. Only
// English (US) ships; the entries are numbered as the menus ask for them.
#pragma once

#include <map>
#include <string>

struct TDesignerLanguage {
  std::string Name;                     // "English (US)"
  std::map<int, std::string> Messages;  // entry number -> text

  // The text of entry; "" when the table has none.
  std::string Message(int entry) const;

  static const TDesignerLanguage& EnglishUS();
};
