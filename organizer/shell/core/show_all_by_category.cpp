// The records of chosen categories across the areas.
#include "organizer/shell/core/show_all_by_category.h"

#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "organizer/shell/core/category_ids.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/describe_recurrence.h"
#include "organizer/shell/core/field_text.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/format.h"
#include "platform/core/locale_format.h"
#include "platform/core/string_list.h"

namespace {

using TLinkedItems = std::set<std::pair<int, int>>;  // (entity type, item ID)

// The items of the user linked to any of categories, read through the links' ByCategory
// index (the user's links of one category after the other).
TLinkedItems LinkedItems(const std::set<int>& categories) {
  TLinkedItems items;
  if (categories.empty()) return items;
  TIndexRange links(dbMod->tblCategoriesLookup, "ByCategory",
                    {Variant(Globals.ResourceID), Variant(*categories.begin())});
  TField& type = links->FieldByName("EntityTypeID");
  TField& item = links->FieldByName("EntityID");
  for (int category : categories) {
    links.MoveTo({Variant(Globals.ResourceID), Variant(category)});
    for (; !links->Eof(); links->Next())
      if (!type.IsNull() && !item.IsNull()) items.emplace(type.AsInteger(), item.AsInteger());
  }
  return items;
}

// One area: its statement and how a result row becomes a listed row.
struct TArea {
  TEntityType Entity;
  const char* Type;
  int ImageIndex;
  const char* Lines[3];                // the statement, "%d" standing for the user
  TQvoTable TdbMod::*Master;           // the table of repeat rules; nullptr: " -"
  void (*Fill)(TDataSet& row, TShowAllRow& shown);
};

std::string Text(TDataSet& row, const char* field) { return FieldDisplayText(row.FieldByName(field)); }

const TArea kShowAllAreas[] = {
    {etContact, " Con", TImageIndex::Contacts,
     {"select ID, FirstName, LastName, CompanyName, Job_Position from ", "contacts where ",
      "ResourceID = %d"},
     nullptr,
     [](TDataSet& row, TShowAllRow& shown) {
       shown.Description = Text(row, "FirstName") + " " + Text(row, "LastName");
       const std::string company = Text(row, "CompanyName"), job = Text(row, "Job_Position");
       if (!company.empty() || !job.empty())
         shown.Other = Format("Company - %s, Job Position - %s", company.c_str(), job.c_str());
     }},
    {etAnniversary, " Ann", TImageIndex::Anniversary,
     {"select ID, Title, StartDate from ", "AnniversaryMaster where ", "ResourceID = %d"},
     &TdbMod::tblAnniversaryMaster,
     [](TDataSet& row, TShowAllRow& shown) {
       shown.Date = Text(row, "StartDate");
       shown.Description = Text(row, "Title");
     }},
    {etAppointment, " Cal", TImageIndex::Calendar,
     {"select ID, Description, EventDate, StartTime, Duration from ", "EventMaster where ",
      "ResourceID = %d"},
     &TdbMod::tblEventMaster,
     [](TDataSet& row, TShowAllRow& shown) {
       shown.Date = Text(row, "EventDate");
       shown.Description = Text(row, "Description");
       shown.Other = Format("Start Time - %s, Duration - %s", Text(row, "StartTime").c_str(),
                            Text(row, "Duration").c_str());
     }},
    {etExpense, " Exp", TImageIndex::Expenses,
     {"select ID, Description, ExpenseDate, Reference, Vendor from ", "ExpenseMaster where ",
      "ResourceID = %d"},
     &TdbMod::tblExpenseMaster,
     [](TDataSet& row, TShowAllRow& shown) {
       shown.Date = Text(row, "ExpenseDate");
       shown.Description = Text(row, "Description");
       shown.Other = Format("Reference - %s, Vendor - %s", Text(row, "Reference").c_str(),
                            Text(row, "Vendor").c_str());
     }},
    {etPlannerEvent, " Pla", TImageIndex::Planner,
     {"select m.ID, m.StartDate, m.EndDate, d.LegendDescription from ",
      "PlannerMaster m, PlannerLegend d where ",
      "m.ResourceID = %d and m.LegendID = d.LegendID and d.ResourceID = m.ResourceID"},
     &TdbMod::tblPlannerMaster,
     [](TDataSet& row, TShowAllRow& shown) {
       shown.Date = Text(row, "StartDate");
       shown.Description = Text(row, "LegendDescription");
       shown.Other = "End Date - " + Text(row, "EndDate");
     }},
    {etTask, " Tas", TImageIndex::Tasks,
     {"select ID, Description, StartDate, DueDate, Priority from ", "Tasks where ",
      "ResourceID = %d"},
     nullptr,
     [](TDataSet& row, TShowAllRow& shown) {
       shown.Date = Text(row, "StartDate");
       shown.Description = Text(row, "Description");
       shown.Other = Format("Due date - %s, Priority - %d", Text(row, "DueDate").c_str(),
                            row.FieldByName("Priority").AsInteger());
     }},
};

// The rules of the user's master rows of entity that are linked, by ID: the user's rows read
// one after the other through the user's index, whose pages the area's statement has just
// read, rather than each looked up by its ID in the table's primary index, whose entries of
// the user lie among every other user's.
std::unordered_map<int, std::string> LinkedRules(TQvoTable& master, TEntityType entity,
                                                 const TLinkedItems& linked) {
  std::unordered_map<int, std::string> rules;
  TIndexRange rows(master, "ByResource", {Variant(Globals.ResourceID)});
  TField& id = rows->FieldByName("ID");
  for (; !rows->Eof(); rows->Next()) {
    if (id.IsNull() || linked.count({entity, id.AsInteger()}) == 0) continue;
    DescribeCurrentRecurrence(*rows, rules[id.AsInteger()]);
  }
  return rules;
}

void AddAreaRows(const TArea& area, const TLinkedItems& linked, std::vector<TShowAllRow>& rows) {
  TQvoQuery& query = dbMod->qryShowAllByCategory;
  TStringList lines;
  lines.Add(area.Lines[0]);
  lines.Add(area.Lines[1]);
  lines.Add(Format(area.Lines[2], Globals.ResourceID));
  query.SetSQL(lines.Text());
  // The master table stays open while its rules are described, row after row.
  std::unique_ptr<TTableUse> master;
  if (area.Master) master = std::make_unique<TTableUse>(dbMod->*area.Master);
  TTableUse result(query);
  // The master table's rules are read under one lock.
  std::optional<TTableReadLock> master_read;
  std::unordered_map<int, std::string> rules;
  if (master) {
    master_read.emplace(dbMod->*area.Master);
    rules = LinkedRules(dbMod->*area.Master, area.Entity, linked);
  }
  TField& id = result->FieldByName("ID");
  for (result->First(); !result->Eof(); result->Next()) {
    if (id.IsNull() || linked.count({area.Entity, id.AsInteger()}) == 0) continue;
    TShowAllRow shown;
    shown.Type = area.Type;
    shown.ImageIndex = area.ImageIndex;
    area.Fill(*result, shown);
    if (!master) {
      shown.Repeating = " -";
    } else if (const auto rule = rules.find(id.AsInteger()); rule != rules.end()) {
      shown.Repeating = std::move(rule->second);
    } else {
      DescribeRecurrence(**master, id.AsInteger(), shown.Repeating);
    }
    rows.push_back(std::move(shown));
  }
}

}  // namespace

const std::string& TShowAllRow::Column(int column) const {
  switch (column) {
    case 0: return Type;
    case 1: return Date;
    case 2: return Description;
    case 3: return Other;
    default: return Repeating;
  }
}

std::vector<TShowAllRow> LoadShowAllRows(const std::string& list) {
  std::vector<int> ids;
  if (!ParseCategoryIDs(list, ids) || ids.empty()) return {};
  const TLinkedItems linked = LinkedItems(std::set<int>(ids.begin(), ids.end()));
  std::vector<TShowAllRow> rows;
  if (linked.empty()) return rows;
  for (const TArea& area : kShowAllAreas) AddAreaRows(area, linked, rows);
  return rows;
}

int CompareShowAllRows(const TShowAllRow& a, const TShowAllRow& b, int column) {
  if (column == 1) {
    // Rows without a date (contacts) come before the dated ones, equal among themselves: an
    // order that holds for every pair, so that the dated rows end up in date order.
    TDateTime x = 0, y = 0;
    const bool dated_a = TryStrToDateTime(a.Date, x), dated_b = TryStrToDateTime(b.Date, y);
    if (!dated_a || !dated_b) return int(dated_a) - int(dated_b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const int compared = CompareTextIgnoreCase(a.Column(column), b.Column(column));
  return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
}
