// Delete-all on a real organizer database shared by two users: exactly the logged-in user's
// items of the chosen area go, with their occurrence rows, the area's alarms, category links
// and (contacts) pictures; everything of the other user and of the other areas stays, also
// rows placed before and between the user's own. A failure halfway leaves every row in place.
#include "organizer/shell/core/delete_all.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/messages_board_test_support.h"
#include "organizer/shell/core/table_use.h"

namespace {

using shell_test::AddRow;
using shell_test::Day;

constexpr int kUser = 7;   // logged in
constexpr int kOther = 8;  // shares the file

// The columns that tell a row apart, per table checked.
const std::map<std::string, std::vector<std::string>> kKeys = {
    {"EventMaster", {"ID"}},          {"EventDetail", {"ID"}},
    {"Tasks", {"ID"}},                {"Contacts", {"ID"}},
    {"PlannerMaster", {"ID"}},        {"PlannerDetail", {"ID"}},
    {"AnniversaryMaster", {"ID"}},    {"AnniversaryDetail", {"ID"}},
    {"ExpenseMaster", {"ID"}},        {"ExpenseDetail", {"ID"}},
    {"Alarms", {"ID"}},               {"Images", {"ID", "ResourceID", "EntityTypeID"}},
    {"CategoriesLookup", {"EntityTypeID", "ResourceID", "EntityID", "CategoryID"}},
    {"Categories", {"ID"}},           {"PlannerLegend", {"ID"}},
};

// A row as "Table:key values".
std::string RowName(const std::string& table, TDataSet& row) {
  std::string name = table + ":";
  for (const std::string& field : kKeys.at(table)) name += row.FieldByName(field).AsString() + ",";
  return name;
}

class DeleteAllTest : public ::testing::Test {
 protected:
  // Rows of both users, of every area, each remembered with the user and area it belongs to;
  // the other user's items come before, between and after the user's own.
  void SetUp() override {
    for (int user : {kOther, kUser, kOther, kUser}) AddItems(user);
    // Alarms of the area no item links to any more, and rows no area owns.
    for (int user : {kUser, kOther})
      for (int area = etAppointment; area <= etExpense; ++area) Add(m().tblAlarms, user, area, Alarm(user, area));
    for (int user : {kUser, kOther}) {
      Add(m().tblCategories, user, 0,
          {{"ResourceID", Variant(user)}, {"CategoryName", Variant("Health")}});
      Add(m().tblPlannerLegend, user, 0,
          {{"ResourceID", Variant(user)}, {"LegendID", Variant(2)},
           {"LegendDescription", Variant("Trip")}});
    }
  }

  TdbMod& m() { return db.module; }
  TQvoTable& Table(TQvoTable TdbMod::*table) { return m().*table; }

  static std::vector<std::pair<std::string, Variant>> Alarm(int user, int area) {
    return {{"ResourceID", Variant(user)}, {"EntityTypeID", Variant(area)}};
  }

  // Appends a row to table and remembers it as owned by user in area (0: no area).
  int Add(TQvoTable& table, int user, int area,
          const std::vector<std::pair<std::string, Variant>>& values) {
    const int id = AddRow(table, values);
    std::string name = table.TableName() + ":";
    for (const std::string& field : kKeys.at(table.TableName())) {
      std::string value = std::to_string(id);
      for (const auto& [column, given] : values)
        if (column == field) value = given.AsString();
      name += value + ",";
    }
    owners_[name] = {user, area};
    return id;
  }

  // One item of every area for user, with an alarm linked to the item where the area has
  // alarms, two occurrence rows where it has them, a link to a category and, for the
  // contact, a picture.
  void AddItems(int user) {
    const Variant u(user);
    struct Master {
      TEntityType area;
      TQvoTable TdbMod::*master;
      TQvoTable TdbMod::*detail;
      const char* link;
      std::vector<std::pair<std::string, Variant>> values;
    };
    const std::vector<Master> masters = {
        {etAppointment, &TdbMod::tblEventMaster, &TdbMod::tblEventDetail, "EventMasterID",
         {{"EventDate", Day(2026, 3, 2)}, {"Description", Variant("Dentist")}}},
        {etTask, &TdbMod::tblTasks, nullptr, "", {{"Description", Variant("Taxes")}}},
        {etContact, &TdbMod::tblContacts, nullptr, "", {{"FirstName", Variant("Ada")}}},
        {etPlannerEvent, &TdbMod::tblPlannerMaster, &TdbMod::tblPlannerDetail, "PlannerMasterID",
         {{"LegendID", Variant(2)}, {"StartDate", Day(2026, 3, 4)}}},
        {etAnniversary, &TdbMod::tblAnniversaryMaster, &TdbMod::tblAnniversaryDetail,
         "AnniversaryMasterID", {{"Title", Variant("Birthday")}}},
        {etExpense, &TdbMod::tblExpenseMaster, &TdbMod::tblExpenseDetail, "ExpenseMasterID",
         {{"Description", Variant("Rent")}}},
    };
    for (const Master& item : masters) {
      auto values = item.values;
      values.emplace_back("ResourceID", u);
      if (item.area != etContact) {
        const int alarm = Add(m().tblAlarms, user, item.area, Alarm(user, item.area));
        values.emplace_back("AlarmID", Variant(alarm));
      }
      const int id = Add(Table(item.master), user, item.area, values);
      if (item.detail)
        for (int day : {2, 9})
          Add(Table(item.detail), user, item.area,
              {{item.link, Variant(id)}, {item.area == etExpense ? "ExpenseDate" : "EventDate",
                                          Day(2026, 3, day)}});
      Add(m().tblCategoriesLookup, user, item.area,
          {{"EntityTypeID", Variant(item.area)}, {"ResourceID", u}, {"EntityID", Variant(id)},
           {"CategoryID", Variant(1)}});
      if (item.area == etContact)
        Add(m().tblImages, user, item.area,
            {{"ID", Variant(id)}, {"ResourceID", u}, {"EntityTypeID", Variant(etContact)},
             {"Image", Variant("BM")}});
    }
  }

  // Every row of the checked tables.
  std::set<std::string> Rows() {
    std::set<std::string> rows;
    for (TQvoTable* table : m().Tables()) {
      if (!kKeys.count(table->TableName()) || table->Name().find("_") != std::string::npos) continue;
      TTableUse use(*table);
      for (use->First(); !use->Eof(); use->Next()) rows.insert(RowName(table->TableName(), *use));
    }
    return rows;
  }
  // The remembered rows that do not belong to (user, area).
  std::set<std::string> RowsBut(int user, int area) {
    std::set<std::string> rows;
    for (const auto& [name, owner] : owners_)
      if (owner != std::make_pair(user, area)) rows.insert(name);
    return rows;
  }

  shell_test::TOrganizerDatabase db{kUser};
  std::map<std::string, std::pair<int, int>> owners_;  // row name -> (user, area)
};

TEST_F(DeleteAllTest, EachAreaLosesExactlyTheUsersItemsWithTheirOccurrencesAlarmsLinksAndPictures) {
  ASSERT_EQ(Rows(), RowsBut(0, 0)) << "every row is remembered";
  const std::pair<const char*, int> areas[] = {
      {"Calendar", etAppointment}, {"Tasks", etTask},          {"Contacts", etContact},
      {"Planner", etPlannerEvent}, {"Anniversary", etAnniversary}, {"Expenses", etExpense}};
  std::set<std::string> expected = Rows();
  for (const auto& [name, area] : areas) {
    SCOPED_TRACE(name);
    const TDeleteAllArea* found = FindDeleteAllArea(name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Entity, area);
    DeleteAllOfArea(*found);
    std::set<std::string> kept;
    for (const std::string& row : expected)
      if (owners_[row] != std::make_pair(kUser, area)) kept.insert(row);
    EXPECT_EQ(Rows(), kept);
    expected = kept;
  }
  // Only the other user's rows and the rows no area owns are left.
  for (const std::string& row : Rows()) {
    const auto [user, area] = owners_[row];
    EXPECT_TRUE(user == kOther || area == 0) << row;
  }
  DeleteAllOfArea(*FindDeleteAllArea("Calendar"));
  EXPECT_EQ(Rows(), expected) << "a second run finds nothing more to delete";
}

// The deletion reads through the user's index ranges of the data module's shared components:
// a component a window holds open keeps its index and shows every row again afterwards.
TEST_F(DeleteAllTest, OpenComponentsKeepTheirIndexAndLoseTheRange) {
  TQvoTable& alarms = m().tblAlarms;
  TQvoTable& details = m().tblEventDetail;
  alarms.Open();
  alarms.SetIndexName("PK");
  details.Open();
  const std::string detail_index = details.GetIndexName();
  DeleteAllOfArea(*FindDeleteAllArea("Calendar"));
  EXPECT_TRUE(alarms.Active());
  EXPECT_EQ(alarms.GetIndexName(), "PK");
  EXPECT_EQ(details.GetIndexName(), detail_index);
  auto count = [](TQvoTable& table) {
    int n = 0;
    for (table.First(); !table.Eof(); table.Next()) ++n;
    return n;
  };
  const std::set<std::string> rows = Rows();
  auto remembered = [&](const std::string& table) {
    return std::count_if(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.rfind(table + ":", 0) == 0; });
  };
  EXPECT_EQ(count(alarms), remembered("Alarms"));
  EXPECT_EQ(count(details), remembered("EventDetail"));
  EXPECT_GT(count(details), 0);
  alarms.Close();
  details.Close();
  EXPECT_FALSE(m().tblEventMaster.Active()) << "a component the deletion opened is closed again";
}

TEST_F(DeleteAllTest, UnknownAreaNamesAreNotAreas) {
  for (const char* name : {"", "calendar", "Task", "Anniversaries", "Expense", "Contacts "})
    EXPECT_EQ(FindDeleteAllArea(name), nullptr) << name;
}

TEST_F(DeleteAllTest, ALinkTableLockedByAnotherOrganizerUndoesTheWholeDeletion) {
  const std::set<std::string> before = Rows();
  // Another organizer is in the middle of a transaction that changed the category links, so
  // their table stays locked for writing; the links are the last step of the deletion.
  board_test::TOtherOrganizer other(db, kOther, [](char step) {
    TQvoDataBase& database = dbMod->dbMain;
    if (step == 'l') {
      database.StartTransaction();
      AddRow(dbMod->tblCategoriesLookup, {{"EntityTypeID", Variant(etTask)},
                                          {"ResourceID", Variant(kOther)},
                                          {"EntityID", Variant(99)}, {"CategoryID", Variant(1)}});
    } else {
      database.Rollback();
    }
  });
  ASSERT_TRUE(other.Run('l'));
  EXPECT_THROW(DeleteAllOfArea(*FindDeleteAllArea("Calendar")), std::exception);
  EXPECT_FALSE(m().dbMain.InTransaction());
  EXPECT_EQ(Rows(), before) << "occurrences, items and alarms deleted before the failure are back";
  ASSERT_TRUE(other.Run('u'));
  DeleteAllOfArea(*FindDeleteAllArea("Calendar"));
  EXPECT_EQ(Rows(), RowsBut(kUser, etAppointment));
}

}  // namespace
