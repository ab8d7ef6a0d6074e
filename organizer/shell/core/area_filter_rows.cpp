// The areas' filter rows.
#include "organizer/shell/core/area_filter_rows.h"

#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"

// False has two meanings, no row or a row with the filter off; in the second case Categories is
// still filled in.
bool ReadAreaFilter(TDataSet& Table, std::string& Categories) {
  TTableUse filter(Table);
  if (!filter.Find("ResourceID", Variant(Globals.ResourceID))) return false;
  Categories = filter->FieldByName("Categories").AsString();
  return filter->FieldByName("Filtered").AsBoolean();
}

void WriteAreaFilter(TDataSet& Table, bool Filtered, const std::string& Categories) {
  TTableUse filter(Table);
  if (filter.Find("ResourceID", Variant(Globals.ResourceID))) {
    filter->Edit();
  } else {
    filter->Append();
    // Needed only for a new row, as an existing one was found by this very value.
    filter->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  }
  filter->FieldByName("Filtered").SetAsBoolean(Filtered);
  filter->FieldByName("Categories").SetAsString(Categories);
  filter->Post();
}
