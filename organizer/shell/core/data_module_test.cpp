/*
 * Checks the data module in four steps: the fixed setup of its components and SQL, opening them on
 * empty and filled databases, the login trimming, and the rules that tie master rows to Alarms
 * rows. Tests of the setup alone build a bare TdbMod; those that touch rows build a
 * TOrganizerDatabase, which creates the tables, connects its module and installs it as dbMod. In
 * the alarm tests the data travels through the user's scratch row in tblAlarmTemp, so that row
 * must be in place before the master row is posted. The result is then read back from the master's
 * AlarmID and from tblAlarms.
 */
#include "organizer/shell/core/data_module.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"

namespace {

using shell_test::AddRow;
using shell_test::TOrganizerDatabase;

TEST(DataModuleTest, EveryComponentNamesItsTableAndTheSchemaHasThirtyTables) {
  TdbMod module;
  EXPECT_EQ(30u, OrganizerSchema().size());
  std::set<std::string> used;
  for (TQvoTable* table : module.Tables()) {
    EXPECT_NE(nullptr, FindSchemaTable(table->TableName())) << table->Name();
    EXPECT_EQ(&module.dbMain, table->DataBase());
    EXPECT_FALSE(table->ReadOnly());
    used.insert(table->TableName());
  }
  // Four of the 34 components are second ones on tables that have a main one (the tblAlarms_
  // group), which leaves 30 distinct names, as many as the schema has. A new table or component
  // changes these counts.
  EXPECT_EQ(34u, module.Tables().size());
  EXPECT_EQ(30u, used.size());
  EXPECT_EQ(38u, module.Queries().size());
  EXPECT_TRUE(module.tblPlannerLegend.StoreDefs());
  EXPECT_EQ(4, module.tblPlannerLegend.FieldDefs().Count());
  EXPECT_EQ(10, module.dbMain.LockRetryMaximum());
  EXPECT_EQ(200, module.dbMain.LockRetryInterval());
  EXPECT_FALSE(module.dbMain.Exclusive());
}

TEST(DataModuleTest, ReportQueriesEndWithTheirOrderByLine) {
  TdbMod module;
  for (TQvoQuery* query : {&module.CA, &module.TA, &module.CO, &module.PL, &module.AN, &module.EX}) {
    const TStringList& sql = query->SQL();
    // Stops the test before sql[1] is read. Two lines means the whole statement stands on the
    // first and the replaceable ORDER BY on the second.
    ASSERT_EQ(2, sql.Count()) << query->Name();
    // The nine characters include the blank after "by"; SameText ignores their case.
    EXPECT_TRUE(SameText(sql[1].substr(0, 9), "order by ")) << sql[1];
    EXPECT_EQ("parm1", query->Params()[0].Name());
    if (query == &module.CO) continue;  // the contacts report declares no index
    ASSERT_EQ(1, query->IndexDefs().Count()) << query->Name();
    EXPECT_EQ("idxorderby", query->IndexDefs()[0].Name());
  }
  EXPECT_EQ("DueDate;StartDate", module.TA.IndexDefs()[0].DescFields());
  // The text "a" stands in until the real SQL is set. IsRunTimeQuery knows such queries by this
  // text or by an empty one, and the runs over all queries skip them on that basis.
  EXPECT_EQ("a", Trim(module.qryShowAllByCategory.SQL().Text()));
  EXPECT_EQ(0, module.qryGeneric.SQL().Count());
}

TEST(DataModuleTest, EveryComponentOpensOnAnEmptyAndAFilledDatabase) {
  TOrganizerDatabase db(7);
  for (const auto& [name, rows] : shell_test::RunEveryComponent(db.module, 7)) {
    // A count or a latest date is an aggregate, which gives one row even over no data; the other
    // SELECTs must give none. The names decide which case applies, so a new aggregate query needs
    // "Count" or "Latest" in its name.
    const bool aggregate = name.find("Count") != std::string::npos || name.find("Latest") != std::string::npos;
    EXPECT_EQ(aggregate ? 1 : 0, rows) << name;
  }
  // User 7 comes first so that its rows get ID 1, the value SetSampleParams gives to id
  // parameters. The rows of user 8 are there to show up in the exact counts below if a statement
  // forgets to select by user.
  shell_test::AddSampleRows(db.module, 7);
  shell_test::AddSampleRows(db.module, 8);
  std::map<std::string, int> rows;
  // RunEveryComponent runs its DELETE statements after all the SELECTs, so the counts are taken
  // while the sample rows are complete.
  for (const auto& [name, count] : shell_test::RunEveryComponent(db.module, 7)) rows[name] = count;
  for (const auto& [name, count] : rows) EXPECT_GE(count, 1) << name;
  EXPECT_EQ(2, rows["CA"]);
  EXPECT_EQ(2, rows["TA"]);
  EXPECT_EQ(1, rows["CO"]);
  EXPECT_EQ(2, rows["PL"]);
  EXPECT_EQ(1, rows["AN"]);
  EXPECT_EQ(2, rows["EX"]);
  // Of the two sample tasks, Taxes is at 100 percent with a complete date, so only Garden at 50
  // percent is active.
  EXPECT_EQ(1, rows["qryLoadActiveTasks"]);
}

// The declared result fields of a query are the fields its statement gives, by name and type.
TEST(DataModuleTest, DeclaredFieldsAgreeWithTheStatements) {
  TOrganizerDatabase db(7);
  shell_test::AddSampleRows(db.module, 7);
  for (TQvoQuery* query : db.module.Queries()) {
    // Without declared fields there is nothing to compare, and a run-time query has no statement
    // to open yet.
    if (query->FieldDefs().Count() == 0 || shell_test::IsRunTimeQuery(*query)) continue;
    SCOPED_TRACE(query->Name());
    std::vector<std::pair<std::string, TFieldType>> declared;
    for (int i = 0; i < query->FieldDefs().Count(); ++i)
      declared.emplace_back(query->FieldDefs()[i].Name(), query->FieldDefs()[i].DataType());
    shell_test::SetSampleParams(*query, 7);
    query->Open();
    std::vector<std::pair<std::string, TFieldType>> result;
    for (int i = 0; i < query->Fields().Count(); ++i)
      result.emplace_back(query->Fields()[i].FieldName(), query->Fields()[i].DataType());
    query->Close();
    // Comparing the vectors whole also checks the number and the order of the fields.
    EXPECT_EQ(declared, result);
  }
}

// The typed texts carry blanks and a tab at their ends, which must go, while the blank inside
// "secret word" must stay. The key passes through unchanged.
TEST(DataModuleTest, BeforeLoginTrimsTheTypedUserAndPassword) {
  TdbMod module;
  module.LoginCredentials = [](std::string& user, std::string& password) {
    user = "  ann ";
    password = "\tsecret word  ";
  };
  std::string user, password, key = "the key";
  module.dbMainBeforeLogin(module.dbMain, user, password, key);
  EXPECT_EQ("ann", user);
  EXPECT_EQ("secret word", password);
  EXPECT_EQ("the key", key);
}

// ---- the master-table rules that keep Alarms rows linked to items

struct MasterKind {
  // A pointer to member, so that one list serves the separate module that each test builds.
  TQvoTable TdbMod::*Table;
  // The EntityTypeID expected in the Alarms row. The numbers are not consecutive: 3 is not among
  // them.
  int EntityType;
};

const MasterKind kMasters[] = {
    {&TdbMod::tblEventMaster, 1},   {&TdbMod::tblTasks, 2},          {&TdbMod::tblPlannerMaster, 4},
    {&TdbMod::tblAnniversaryMaster, 5}, {&TdbMod::tblExpenseMaster, 6},
};

// Leaves the table closed, so it must not be given a table that the test goes on using. Counting
// tblAlarms while tblEventMaster stays open is fine, as they are separate components.
int CountRows(TQvoTable& table) {
  table.Open();
  int rows = 0;
  for (table.First(); !table.Eof(); table.Next()) ++rows;
  table.Close();
  return rows;
}

// The user's scratch alarm with the message action on or off.
void PrepareAlarm(TdbMod& m, bool message_action, const std::string& text) {
  // Removes the previous scratch row first, so that a second call replaces the alarm instead of
  // adding another row for the same user. The activation time 0.375 is a fraction of a day: 0.375
  // * 24 = 9:00.
  DeleteAlarmTemp();
  AddRow(m.tblAlarmTemp, {{"ResourceID", Variant(Globals.ResourceID)},
                          {"ActivationTime", Variant::FromDateTime(0.375)},
                          {"ActivationCountOffset", Variant(1)},
                          {"AlarmEnabled", Variant(true)},
                          {"TypeMessageEnabled", Variant(message_action)},
                          {"TypeMessageMessage", Variant(text)},
                          {"TypeMessageBox", Variant(true)}});
}

TEST(MasterEventsTest, NewItemWithoutPreparedAlarmGetsNone) {
  TOrganizerDatabase db(7);
  for (const MasterKind& kind : kMasters) {
    TQvoTable& master = db.module.*kind.Table;
    SCOPED_TRACE(master.TableName());
    AddRow(master, {{"ResourceID", Variant(7)}});
    master.Open();
    // The reopened table stands on its first row, here its only one. An AlarmID of -1 means that
    // the item has no alarm.
    EXPECT_EQ(-1, master.FieldByName("AlarmID").AsInteger());
    master.Close();
  }
  EXPECT_EQ(0, CountRows(db.module.tblAlarms));
}

TEST(MasterEventsTest, NewItemTakesThePreparedAlarmOfItsKind) {
  TOrganizerDatabase db(7);
  // Prepared once for all five kinds: each new item must get an Alarms row of its own from it,
  // which the final count of 5 confirms.
  PrepareAlarm(db.module, true, "Call back");
  for (const MasterKind& kind : kMasters) {
    TQvoTable& master = db.module.*kind.Table;
    SCOPED_TRACE(master.TableName());
    AddRow(master, {{"ResourceID", Variant(7)}});
    master.Open();
    const int alarm_id = master.FieldByName("AlarmID").AsInteger();
    master.Close();
    TQvoTable& alarms = db.module.tblAlarms;
    alarms.Open();
    // The master's AlarmID must lead to an existing Alarms row; without one the field checks below
    // would read some other row.
    ASSERT_TRUE(alarms.Locate("ID", Variant(alarm_id), 0));
    EXPECT_EQ(kind.EntityType, alarms.FieldByName("EntityTypeID").AsInteger());
    EXPECT_EQ(7, alarms.FieldByName("ResourceID").AsInteger());
    EXPECT_EQ("Call back", alarms.FieldByName("TypeMessageMessage").AsString());
    EXPECT_EQ(1, alarms.FieldByName("ActivationCountOffset").AsInteger());
    alarms.Close();
  }
  EXPECT_EQ(5, CountRows(db.module.tblAlarms));
  EXPECT_TRUE(AlarmTempExists());  // the scratch row stays
}

TEST(MasterEventsTest, EditingGivesAnAlarmOnceThenUpdatesIt) {
  TOrganizerDatabase db(7);
  TQvoTable& events = db.module.tblEventMaster;
  const int id = AddRow(events, {{"ResourceID", Variant(7)}, {"Description", Variant("Dentist")}});
  // A scratch row without action (an alarm editor left with Cancel) gives no alarm.
  PrepareAlarm(db.module, false, "");
  // AddRow closed the table again, so it is reopened and positioned here. After each Post it still
  // stands on the same row, and the next Edit needs no new search.
  events.Open();
  ASSERT_TRUE(events.Locate("ID", Variant(id), 0));
  events.Edit();
  events.Post();
  EXPECT_EQ(-1, events.FieldByName("AlarmID").AsInteger());
  EXPECT_EQ(0, CountRows(db.module.tblAlarms));

  PrepareAlarm(db.module, true, "First text");
  events.Edit();
  events.Post();
  const int alarm_id = events.FieldByName("AlarmID").AsInteger();
  // The item existed without an alarm until now, so this edit has to create the Alarms row and
  // store its ID in the item.
  EXPECT_NE(-1, alarm_id);
  EXPECT_EQ(1, CountRows(db.module.tblAlarms));

  PrepareAlarm(db.module, true, "Second text");
  events.Edit();
  events.Post();
  // An unchanged ID together with a count of 1 shows that the existing Alarms row was updated, not
  // replaced or joined by a second one.
  EXPECT_EQ(alarm_id, events.FieldByName("AlarmID").AsInteger());
  events.Close();
  EXPECT_EQ(1, CountRows(db.module.tblAlarms));
  TQvoTable& alarms = db.module.tblAlarms;
  alarms.Open();
  ASSERT_TRUE(alarms.Locate("ID", Variant(alarm_id), 0));
  EXPECT_EQ("Second text", alarms.FieldByName("TypeMessageMessage").AsString());
  alarms.Close();

  // Without a scratch row an edit leaves the alarm as it is.
  DeleteAlarmTemp();
  events.Open();
  ASSERT_TRUE(events.Locate("ID", Variant(id), 0));
  events.Edit();
  events.FieldByName("Description").SetAsString("Dentist, later");
  events.Post();
  EXPECT_EQ(alarm_id, events.FieldByName("AlarmID").AsInteger());
  events.Close();
  EXPECT_EQ(1, CountRows(db.module.tblAlarms));
}

TEST(MasterEventsTest, DeletingAnItemDeletesOnlyItsOwnAlarm) {
  TOrganizerDatabase db(7);
  TQvoTable& tasks = db.module.tblTasks;
  PrepareAlarm(db.module, true, "Due soon");
  const int with_alarm = AddRow(tasks, {{"ResourceID", Variant(7)}});
  const int other = AddRow(tasks, {{"ResourceID", Variant(7)}});
  DeleteAlarmTemp();
  // Added after the scratch row is gone, so the three tasks have two alarms between them.
  const int without_alarm = AddRow(tasks, {{"ResourceID", Variant(7)}});
  ASSERT_EQ(2, CountRows(db.module.tblAlarms));

  tasks.Open();
  ASSERT_TRUE(tasks.Locate("ID", Variant(without_alarm), 0));
  tasks.Delete();
  // Deleting a task whose AlarmID is -1 must leave both alarms in place.
  EXPECT_EQ(2, CountRows(db.module.tblAlarms));
  ASSERT_TRUE(tasks.Locate("ID", Variant(with_alarm), 0));
  // Read before the delete, since afterwards the table no longer stands on this task.
  const int alarm_id = tasks.FieldByName("AlarmID").AsInteger();
  tasks.Delete();
  tasks.Close();
  // The alarm left over belongs to the task in other, which was made from the same scratch row but
  // has its own copy.
  EXPECT_EQ(1, CountRows(db.module.tblAlarms));
  db.module.tblAlarms.Open();
  EXPECT_FALSE(db.module.tblAlarms.Locate("ID", Variant(alarm_id), 0));
  db.module.tblAlarms.Close();
  (void)other;
}

}  // namespace
