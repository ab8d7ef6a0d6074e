// The vocabulary the insert-field dialog offers: the organizer's report query categories with
// their dataset prefixes and field names, the template functions, and the tag text each choice
// writes into a template. Plain data and functions; no window.
#pragma once

#include <string>
#include <vector>

struct TFieldCategory {
  std::string Name;                 // "Contacts"
  std::string Prefix;               // the report query's alias: "CO"
  std::vector<std::string> Fields;  // its column names, in list order
};

// The six categories, sorted by name as the dialog's combo box lists them.
const std::vector<TFieldCategory>& FieldCategories();
// The category called name; nullptr when there is none.
const TFieldCategory* FindFieldCategory(const std::string& name);

// The twelve function entries that follow every category's fields: "* " and the name.
const std::vector<std::string>& FunctionEntries();
// What the list shows for category: its fields, then the function entries.
std::vector<std::string> ListEntries(const TFieldCategory& category);

// True when entry is a function entry (begins with "* ").
bool IsFunctionEntry(const std::string& entry);
// entry without its first two characters (the function marker).
std::string StripFunctionMarker(const std::string& entry);

// The tag of field of the dataset with prefix: "\CO:LastName\".
std::string FieldTag(const std::string& prefix, const std::string& field);
// The tag of function name (without marker) offered in category prefix: "\Scan(TA)\",
// "\Next()\", "\UpperCase(CO:xxx)\"; "" for a name that is no offered function.
std::string FunctionTag(const std::string& name, const std::string& prefix);
// The tag a list entry inserts for category prefix: a function's or a field's.
std::string EntryTag(const std::string& prefix, const std::string& entry);
