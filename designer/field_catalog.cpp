// The insert-field dialog's lists and the tags its choices write.
#include "designer/field_catalog.h"

#include <algorithm>

namespace {

// This prefix alone tells a function from a field in the flat list. StripFunctionMarker removes it
// by length and FunctionEntries spells it out in each string, so a change of marker has to be made
// in all three places.
const char kFunctionMarker[] = "* ";

}  // namespace

// Built on the first call and shared by reference afterwards, so pointers from FindFieldCategory
// stay good for the rest of the run. Nothing sorts the table: a new category has to be put in its
// alphabetical place by hand.
const std::vector<TFieldCategory>& FieldCategories() {
  static const std::vector<TFieldCategory> categories = {
      {"Anniversaries", "AN",
       {"Title", "StartDate", "EventDate", "CalculateAge", "AgeYears", "Notes", "MasterID",
        "RecordID"}},
      {"Calendar", "CA",
       {"EventDate", "StartTime", "Duration", "Description", "Notes", "IsFromOutlook", "MasterID",
        "RecordID"}},
      {"Contacts", "CO",
       {"Title", "FirstName", "LastName", "Phone1", "Phone2", "Phone3", "Phone4", "Email1",
        "Email2", "Email3", "Email4", "Web1", "Web2", "CompanyName", "JobPosition", "Address",
        "City", "State", "Country", "Zip", "Address2", "City2", "State2", "Country2", "Zip2",
        "Notes", "IsFromOutlook", "IsBusiness", "RecordID"}},
      {"Expenses", "EX",
       {"Description", "ExpenseDate", "Reference", "Vendor", "Amount", "Notes", "MasterID",
        "RecordID"}},
      {"Planner", "PL",
       {"StartDate", "EndDate", "EventDate", "DurationDays", "DayNumber", "EventType",
        "EventTypeID", "Notes", "RecordID"}},
      {"Tasks", "TA",
       {"DueDate", "StartDate", "CompleteDate", "Description", "Priority", "PercentComplete",
        "Notes", "IsFromOutlook", "RecordID"}},
  };
  return categories;
}

// The match is exact, case included. The result points into the shared table, so the caller must
// not free it.
const TFieldCategory* FindFieldCategory(const std::string& name) {
  for (const TFieldCategory& category : FieldCategories())
    if (category.Name == name) return &category;
  return nullptr;
}

// Each name after the marker must also be known to FunctionTag, which gives an empty tag for a
// name it doesn't handle.
const std::vector<std::string>& FunctionEntries() {
  static const std::vector<std::string> entries = {
      "* ShortDate", "* ShortTime", "* LongDate",  "* LongTime",  "* Next",           "* Scan",
      "* Endscan",   "* UpperCase", "* LowerCase", "* Round",     "* FormatDateTime", "* FormatNumber"};
  return entries;
}

// Works on a copy, so the shared field list stays as it is. The functions begin at index
// Fields.size(): Contacts has 29 fields, so "* ShortDate" is at 29 of 41 entries.
std::vector<std::string> ListEntries(const TFieldCategory& category) {
  std::vector<std::string> entries = category.Fields;
  entries.insert(entries.end(), FunctionEntries().begin(), FunctionEntries().end());
  return entries;
}

// Searching backwards from position 0 can match only at the very start, so a marker further inside
// the entry doesn't count.
bool IsFunctionEntry(const std::string& entry) { return entry.rfind(kFunctionMarker, 0) == 0; }

// The size test also keeps substr(2) from throwing on texts of zero or one character. The marker
// itself isn't checked, so callers ask IsFunctionEntry first, as EntryTag does.
std::string StripFunctionMarker(const std::string& entry) {
  return entry.size() <= 2 ? std::string() : entry.substr(2);
}

std::string FieldTag(const std::string& prefix, const std::string& field) {
  return "\\" + prefix + ":" + field + "\\";
}

std::string FunctionTag(const std::string& name, const std::string& prefix) {
  const auto is = [&](std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
  };
  if (is({"ShortDate", "ShortTime", "LongDate", "LongTime", "Endscan"})) return "\\" + name + "\\";
  if (name == "Next") return "\\" + name + "()\\";
  if (name == "Scan") return "\\" + name + "(" + prefix + ")\\";
  if (is({"UpperCase", "LowerCase", "Round"})) return "\\" + name + "(" + prefix + ":xxx)\\";
  if (name == "FormatDateTime") return "\\" + name + "('format', 'datetime')\\";
  if (name == "FormatNumber") return "\\" + name + "('format', 'number')\\";
  return "";
}

std::string EntryTag(const std::string& prefix, const std::string& entry) {
  if (IsFunctionEntry(entry)) return FunctionTag(StripFunctionMarker(entry), prefix);
  return FieldTag(prefix, entry);
}
