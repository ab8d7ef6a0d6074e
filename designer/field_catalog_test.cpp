/*
 * Checks the field catalog as plain data and string functions, without a window. The tests go from
 * the category table, through the combined list built for each category, to the tag text that an
 * entry turns into. The list test feeds every listed entry back into EntryTag, which ties the
 * function list to the names FunctionTag knows.
 */
#include "designer/field_catalog.h"

#include <gtest/gtest.h>

TEST(FieldCatalog, CategoriesAreSortedWithTheirPrefixes) {
  std::vector<std::string> names, prefixes;
  for (const TFieldCategory& c : FieldCategories()) {
    names.push_back(c.Name);
    prefixes.push_back(c.Prefix);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Anniversaries", "Calendar", "Contacts", "Expenses",
                                             "Planner", "Tasks"}));
  EXPECT_EQ(prefixes, (std::vector<std::string>{"AN", "CA", "CO", "EX", "PL", "TA"}));
  EXPECT_EQ(FindFieldCategory("Contacts")->Fields.size(), 29u);
  EXPECT_EQ(FindFieldCategory("Nothing"), nullptr);
}

TEST(FieldCatalog, EveryCategoryListsItsFieldsThenTheTwelveFunctions) {
  for (const TFieldCategory& c : FieldCategories()) {
    const std::vector<std::string> entries = ListEntries(c);
    // An assertion that stops the test, because the index used below would run past the end of a
    // shorter list.
    ASSERT_EQ(entries.size(), c.Fields.size() + 12) << c.Name;
    EXPECT_EQ(entries.front(), c.Fields.front());
    EXPECT_EQ(entries[c.Fields.size()], "* ShortDate");
    EXPECT_EQ(entries.back(), "* FormatNumber");
    // Every entry makes a tag.
    for (const std::string& entry : entries) EXPECT_FALSE(EntryTag(c.Prefix, entry).empty()) << entry;
  }
}

// Next appears under two prefixes to show that its tag ignores the category, and Scan under two to
// show that its tag carries it. The doubled backslashes are C++ escapes for single ones in the
// tag.
TEST(FieldCatalog, TagsOfEntries) {
  const struct {
    const char* prefix;
    const char* entry;
    const char* tag;
  } cases[] = {
      {"CO", "LastName", "\\CO:LastName\\"},
      {"TA", "DueDate", "\\TA:DueDate\\"},
      {"CO", "* ShortDate", "\\ShortDate\\"},
      {"CA", "* ShortTime", "\\ShortTime\\"},
      {"CA", "* LongDate", "\\LongDate\\"},
      {"CA", "* LongTime", "\\LongTime\\"},
      {"EX", "* Endscan", "\\Endscan\\"},
      {"CO", "* Next", "\\Next()\\"},
      {"TA", "* Next", "\\Next()\\"},
      {"TA", "* Scan", "\\Scan(TA)\\"},
      {"CO", "* Scan", "\\Scan(CO)\\"},
      {"CO", "* UpperCase", "\\UpperCase(CO:xxx)\\"},
      {"PL", "* LowerCase", "\\LowerCase(PL:xxx)\\"},
      {"EX", "* Round", "\\Round(EX:xxx)\\"},
      {"AN", "* FormatDateTime", "\\FormatDateTime('format', 'datetime')\\"},
      {"AN", "* FormatNumber", "\\FormatNumber('format', 'number')\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryTag(c.prefix, c.entry), c.tag) << c.entry;
}

TEST(FieldCatalog, FunctionMarker) {
  EXPECT_TRUE(IsFunctionEntry("* Scan"));
  EXPECT_FALSE(IsFunctionEntry("Scan"));
  EXPECT_FALSE(IsFunctionEntry("*Scan"));
  EXPECT_EQ(StripFunctionMarker("* Scan"), "Scan");
  EXPECT_EQ(StripFunctionMarker("* "), "");
  EXPECT_EQ(FunctionTag("NoSuchFunction", "CO"), "");
}
