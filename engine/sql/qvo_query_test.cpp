// The query component over a database file: the organizer's data-module queries on an empty
// and a filled database, parameters, the row limit, ExecSQL statements, transactions, failed
// runs and live results.

#include "engine/sql/qvo_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "engine/sql/query_test_util.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/format.h"

namespace {

using dataset_test::ErrorCodeOf;

// The organizer's tables the data module's queries read.
const std::vector<std::string>& OrganizerSchema() {
  // The static list is built on the first call and shared by later ones. No INSERT in
  // OrganizerRows names an ID column, so the AUTOINC columns number the rows from 1, and the
  // detail rows count on that: their master link is the literal 1.
  static const std::vector<std::string> schema = {
      "CREATE TABLE EventMaster (ID AUTOINC, ResourceID INTEGER, EventDate TIMESTAMP, "
      "StartTime TIMESTAMP, Duration INTEGER, Description VARCHAR(255), Notes BLOB(1,1), "
      "IconIndex INTEGER, FromOutlook BOOLEAN, AlarmID INTEGER, Repeating BOOLEAN)",
      "CREATE TABLE EventDetail (ID AUTOINC, EventMasterID INTEGER, EventDate TIMESTAMP)",
      "CREATE TABLE Tasks (ID AUTOINC, ResourceID INTEGER, Description VARCHAR(255), "
      "Notes BLOB(1,1), StartDate TIMESTAMP, DueDate TIMESTAMP, CompleteDate TIMESTAMP, "
      "Priority SMALLINT, PercentComplete SMALLINT, FromOutlook BOOLEAN, AlarmID INTEGER)",
      "CREATE TABLE Contacts (ID AUTOINC, ResourceID INTEGER, FirstName VARCHAR(60), "
      "LastName VARCHAR(60), CompanyName VARCHAR(60), Title VARCHAR(60), "
      "Job_Position VARCHAR(60), Email1 VARCHAR(60), Email2 VARCHAR(60), Email3 VARCHAR(60), "
      "Email4 VARCHAR(60), Phone1 VARCHAR(30), Phone2 VARCHAR(30), Phone3 VARCHAR(30), "
      "Phone4 VARCHAR(30), Web1 VARCHAR(60), Web2 VARCHAR(60), Address VARCHAR(60), "
      "City VARCHAR(60), State VARCHAR(60), Country VARCHAR(60), Zip VARCHAR(20), "
      "Address2 VARCHAR(60), City2 VARCHAR(60), State2 VARCHAR(60), Country2 VARCHAR(60), "
      "Zip2 VARCHAR(20), Notes BLOB(1,1), Business BOOLEAN, FromOutlook BOOLEAN, "
      "Gender INTEGER, IconIndex INTEGER, KestrumUserID INTEGER, Categories VARCHAR(255))",
      "CREATE TABLE PlannerMaster (ID AUTOINC, ResourceID INTEGER, LegendID INTEGER, "
      "StartDate TIMESTAMP, EndDate TIMESTAMP, Notes BLOB(1,1), AlarmID INTEGER, "
      "Repeating BOOLEAN)",
      "CREATE TABLE PlannerDetail (ID AUTOINC, PlannerMasterID INTEGER, EventDate TIMESTAMP, "
      "StartDate TIMESTAMP, EndDate TIMESTAMP, InstanceID INTEGER, ParentID INTEGER)",
      "CREATE TABLE PlannerLegend (ID AUTOINC, ResourceID INTEGER NOT NULL, "
      "LegendID SMALLINT NOT NULL, LegendDescription VARCHAR(32))",
      "CREATE TABLE AnniversaryMaster (ID AUTOINC, ResourceID INTEGER, Title VARCHAR(255), "
      "StartDate TIMESTAMP, Notes BLOB(1,1), IconIndex INTEGER, CalculateAge BOOLEAN, "
      "AlarmID INTEGER)",
      "CREATE TABLE AnniversaryDetail (ID AUTOINC, AnniversaryMasterID INTEGER, "
      "EventDate TIMESTAMP)",
      "CREATE TABLE ExpenseMaster (ID AUTOINC, ResourceID INTEGER, ExpenseDate TIMESTAMP, "
      "Description VARCHAR(255), Reference VARCHAR(128), Vendor VARCHAR(255), "
      "Amount DECIMAL(15,2), Notes BLOB(1,1), AlarmID INTEGER, Repeating BOOLEAN)",
      "CREATE TABLE ExpenseDetail (ID AUTOINC, ExpenseMasterID INTEGER, ExpenseDate TIMESTAMP)",
      "CREATE TABLE CategoriesLookup (EntityTypeID INTEGER, ResourceID INTEGER, "
      "EntityID INTEGER, CategoryID INTEGER)"};
  return schema;
}

// Rows for every table: one master per kind for resource 1 with two detail rows.
const std::vector<std::string>& OrganizerRows() {
  // The counts in DataModuleQueries are worked out from these rows, so a row added here changes
  // them. The two tasks differ on purpose: Taxes is at 100 percent and Garden at 50, so a filter
  // on completion finds exactly one of them. The second expense detail is dated 1 April, just past
  // the March range SetParams gives.
  static const std::vector<std::string> rows = {
      "INSERT INTO EventMaster (ResourceID, EventDate, StartTime, Duration, Description, "
      "IconIndex, FromOutlook, AlarmID, Repeating) VALUES (1, '2026-03-01', '2026-03-01 09:00', "
      "30, 'Dentist', -1, FALSE, -1, TRUE)",
      "INSERT INTO EventDetail (EventMasterID, EventDate) VALUES (1, '2026-03-01')",
      "INSERT INTO EventDetail (EventMasterID, EventDate) VALUES (1, '2026-03-08')",
      "INSERT INTO Tasks (ResourceID, Description, StartDate, DueDate, CompleteDate, Priority, "
      "PercentComplete, FromOutlook, AlarmID) VALUES (1, 'Taxes', '2026-03-01', '2026-03-20', "
      "'2026-03-15', 1, 100, FALSE, -1)",
      "INSERT INTO Tasks (ResourceID, Description, StartDate, DueDate, Priority, "
      "PercentComplete, FromOutlook, AlarmID) VALUES (1, 'Garden', '2026-03-02', '2026-03-10', "
      "2, 50, FALSE, -1)",
      "INSERT INTO Contacts (ResourceID, FirstName, LastName, CompanyName, Business, "
      "FromOutlook) VALUES (1, 'Ada', 'Byron', 'Engines', FALSE, FALSE)",
      "INSERT INTO PlannerMaster (ResourceID, LegendID, StartDate, EndDate, AlarmID, Repeating) "
      "VALUES (1, 2, '2026-03-01', '2026-03-03', -1, FALSE)",
      "INSERT INTO PlannerDetail (PlannerMasterID, EventDate, StartDate, EndDate, InstanceID, "
      "ParentID) VALUES (1, '2026-03-01', '2026-03-01', '2026-03-03', 1, -1)",
      "INSERT INTO PlannerDetail (PlannerMasterID, EventDate, StartDate, EndDate, InstanceID, "
      "ParentID) VALUES (1, '2026-03-02', '2026-03-01', '2026-03-03', 2, -1)",
      "INSERT INTO PlannerLegend (ResourceID, LegendID, LegendDescription) VALUES (1, 2, 'Trip')",
      "INSERT INTO AnniversaryMaster (ResourceID, Title, StartDate, IconIndex, CalculateAge, "
      "AlarmID) VALUES (1, 'Birthday', '1990-03-05', 3, TRUE, -1)",
      "INSERT INTO AnniversaryDetail (AnniversaryMasterID, EventDate) VALUES (1, '2026-03-05')",
      "INSERT INTO ExpenseMaster (ResourceID, ExpenseDate, Description, Reference, Vendor, "
      "Amount, AlarmID, Repeating) VALUES (1, '2026-03-01', 'Rent', 'R1', 'Landlord', 500, -1, "
      "TRUE)",
      "INSERT INTO ExpenseDetail (ExpenseMasterID, ExpenseDate) VALUES (1, '2026-03-01')",
      "INSERT INTO ExpenseDetail (ExpenseMasterID, ExpenseDate) VALUES (1, '2026-04-01')",
      "INSERT INTO CategoriesLookup (EntityTypeID, ResourceID, EntityID, CategoryID) "
      "VALUES (1, 1, 1, 7)"};
  return rows;
}

// A database file in a temporary folder, connected shared.
class DiskDatabase {
 public:
  // Setup goes first because CreateDatabase and Open work on the directory and name it sets. The
  // result is an empty, connected database, so each test has to create its own tables.
  DiskDatabase() {
    Setup(db);
    db.CreateDatabase();
    db.Open();
  }
  // Takes the database as an argument instead of using db, so that a test can point a second
  // connection, such as one in a child process, at the same file.
  void Setup(TQvoDataBase& database) {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName("Org.qvo");
    database.SetLockRetryMaximum(20);
    database.SetLockRetryInterval(5);
  }
  // Runs each statement with ExecSQL.
  void Exec(const std::vector<std::string>& statements) {
    // One query serves the whole list; each SetSQL replaces the text of the statement before. It
    // runs on db, so when the caller has a transaction open there, these statements belong to it
    // and go with its rollback.
    TQvoQuery query;
    query.SetDataBase(&db);
    for (const std::string& sql : statements) {
      query.SetSQL(sql);
      // A fatal assertion returns from Exec only. The statements after the failing one are
      // skipped, but the calling test goes on, so look at the first reported failure when several
      // follow each other.
      ASSERT_NO_THROW(query.ExecSQL()) << sql;
    }
  }
  // Declared before db, so it is destroyed after it: the connection is gone before its folder
  // goes.
  TTempFolder folder;
  TQvoDataBase db;
};

// Joins the names in field order with commas between them and none in front, so a dataset with d
// and x gives "d,x". The expected column lists in this file are written in that form.
std::string FieldNames(TDataSet& dataset) {
  std::string names;
  for (int i = 0; i < dataset.Fields().Count(); ++i)
    names += (i ? "," : "") + dataset.Fields()[i].FieldName();
  return names;
}

// The rows a dataset shows from its first, values joined with ","; the cursor ends after
// the last.
std::vector<std::string> ShownRows(TDataSet& dataset) {
  // A NULL shows as empty text: a row holding 2 and NULL becomes "2,". An empty string looks the
  // same, so tests that must tell the two apart compare the values themselves. A dataset without
  // rows is at its end right after First and gives an empty list.
  std::vector<std::string> rows;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    std::string row;
    for (int i = 0; i < dataset.Fields().Count(); ++i)
      row += (i ? "," : "") + dataset.Fields()[i].AsString();
    rows.push_back(row);
  }
  return rows;
}

// One statement with what it must show. The name serves only to label failures.
struct DataModuleQuery {
  const char* name;
  // Null marks an entry without a SELECT to open; the test steps over it before it reads columns
  // or filled_rows.
  const char* sql;
  // The expected result of FieldNames. A selected column keeps the spelling of the statement, so
  // EMail1 is expected where the table declares Email1, while "select *" gives the table's own
  // spelling.
  const char* columns;
  int filled_rows;  // rows on the filled database with every parameter 1 / the March range
};

const std::vector<DataModuleQuery>& DataModuleQueries() {
  // A column selected twice gets a numbered name the second time: m.Repeating appears twice in the
  // first statement and comes out as Repeating and Repeating_1. The row counts assume the values
  // SetParams gives; qryLoadExpenses shows 1 of its 2 details because the one of 1 April lies
  // after the range, and qryLoadActiveTasks shows only Garden because Taxes is complete.
  static const std::vector<DataModuleQuery> queries = {
      {"qryPopulatePlanner",
       "select m.ID MasterID, d.ID DetailID, m.LegendID, d.EventDate, m.Repeating, m.StartDate, "
       "m.EndDate, d.StartDate DetailStartDate, d.EndDate DetailEndDate, d.PlannerMasterID, "
       "d.InstanceID, m.Repeating from PlannerMaster m, PlannerDetail d where m.ID = "
       "d.PlannerMasterID and m.ResourceID = :parm1 order by d.EventDate, d.InstanceID",
       "MasterID,DetailID,LegendID,EventDate,Repeating,StartDate,EndDate,DetailStartDate,"
       "DetailEndDate,PlannerMasterID,InstanceID,Repeating_1",
       2},
      {"qryPlannerEvents",
       "select * from PlannerDetail where InstanceID = 1 and PlannerMasterID = (select "
       "PlannerMasterID from PlannerDetail where ID = :parm1) order by EventDate",
       "ID,PlannerMasterID,EventDate,StartDate,EndDate,InstanceID,ParentID", 1},
      {"qryPlannerBreakCount",
       "select count ID as RecordCount from PlannerDetail where ParentID = -1 and "
       "PlannerMasterID = (select PlannerMasterID from PlannerDetail where ID = :parm1)",
       "RecordCount", 1},
      {"qryAnniversary1",
       "Select d.EventDate, m.IconIndex, m.ID MasterID, m.Title, m.CalculateAge, m.StartDate, "
       "d.ID as 'DetailID' From AnniversaryMaster m, AnniversaryDetail d where m.ID = "
       "d.AnniversaryMasterID and m.ResourceID = :parm1 and d.EventDate >= :parm2 and "
       "d.EventDate <= :parm3 order by d.EventDate",
       "EventDate,IconIndex,MasterID,Title,CalculateAge,StartDate,DetailID", 1},
      {"qryDeleteCategories", nullptr, nullptr, 0},
      {"qryGetCategoriesForRecord",
       "select CategoryID from CategoriesLookup where (EntityTypeID = :parm1) and (ResourceID "
       "= :parm2) and (EntityID = :parm3) order by CategoryID",
       "CategoryID", 1},
      {"qryLoadExpenses",
       "select d.ExpenseDate, m.Description, m.Amount, d.ID, m.ID MasterID from ExpenseMaster "
       "m, ExpenseDetail d where m.ID = d.ExpenseMasterID and m.ResourceID = :parm1 and "
       "d.ExpenseDate >= :parm2 and d.ExpenseDate <= :parm3 and m.Amount >= :parm4 and "
       "m.Amount <= :parm5 order by d.ExpenseDate",
       "ExpenseDate,Description,Amount,ID,MasterID", 1},
      {"qryLoadExpenseGraph",
       "select m.Amount, d.ExpenseDate from ExpenseMaster m, ExpenseDetail d where m.ID = "
       "d.ExpenseMasterID and m.ResourceID = :parm1 and d.ExpenseDate >= :parm2 and "
       "d.ExpenseDate <= :parm3 order by d.ExpenseDate",
       "Amount,ExpenseDate", 1},
      {"qryExpenseEntries",
       "select ExpenseDate, ID from ExpenseDetail where ExpenseMasterID = :parm1 order by "
       "ExpenseDate",
       "ExpenseDate,ID", 2},
      {"qryExpenseBreakCount",
       "select count ID as RecordCount from ExpenseDetail where ExpenseMasterID = :parm1",
       "RecordCount", 1},
      {"qryExpenseGetLatestDate",
       "select max(ExpenseDate) as MaxDate from ExpenseDetail where ExpenseMasterID = :parm1",
       "MaxDate", 1},
      {"qryPlannerGetLatestDate",
       "select max(EndDate) as MaxDate from PlannerDetail where PlannerMasterID = :parm1",
       "MaxDate", 1},
      {"qryLoadActiveTasks",
       "select DueDate, Description, Priority, ID from Tasks where ResourceID = :parm1 and "
       "DueDate >= :parm2 and DueDate <= :parm3 and PercentComplete >= :parm4 and "
       "PercentComplete <= :parm5 and PercentComplete < 100 order by DueDate, Priority, "
       "Description",
       "DueDate,Description,Priority,ID", 1},
      {"qryLoadCompletedTasks",
       "select CompleteDate, Description, Priority, ID from Tasks where ResourceID = :parm1 and "
       "PercentComplete = 100 order by CompleteDate desc, Priority, Description",
       "CompleteDate,Description,Priority,ID", 1},
      {"qryLoadContactHeaders",
       "select FirstName, LastName, CompanyName, ID, EMail1, Business, Phone1, Phone2, "
       "Job_Position, Categories from Contacts where ResourceID = :parm1 order by FirstName, "
       "LastName, CompanyName",
       "FirstName,LastName,CompanyName,ID,EMail1,Business,Phone1,Phone2,Job_Position,Categories",
       1},
      {"qryLoadContactDetails", "select * from Contacts where ResourceID = :parm1 and ID = :parm2",
       "ID,ResourceID,FirstName,LastName,CompanyName,Title,Job_Position,Email1,Email2,Email3,"
       "Email4,Phone1,Phone2,Phone3,Phone4,Web1,Web2,Address,City,State,Country,Zip,Address2,"
       "City2,State2,Country2,Zip2,Notes,Business,FromOutlook,Gender,IconIndex,KestrumUserID,"
       "Categories",
       1},
      {"qryLoadEvents",
       "select d.EventDate, m.Description, d.ID, m.ID MasterID, m.StartTime, m.Duration, "
       "m.Notes, m.IconIndex, m.FromOutlook, m.AlarmID, m.Repeating from EventMaster m, "
       "EventDetail d where m.ID = d.EventMasterID and m.ResourceID = :parm1 and d.EventDate >= "
       ":parm2 and d.EventDate <= :parm3 order by d.EventDate",
       "EventDate,Description,ID,MasterID,StartTime,Duration,Notes,IconIndex,FromOutlook,"
       "AlarmID,Repeating",
       2},
      {"qryEventEntries",
       "select EventDate, ID from EventDetail where EventMasterID = :parm1 order by EventDate",
       "EventDate,ID", 2},
      {"qryEventBreakCount",
       "select count ID as RecordCount from EventDetail where EventMasterID = :parm1",
       "RecordCount", 1},
      {"qryEventGetLatestDate",
       "select max(EventDate) as MaxDate from EventDetail where EventMasterID = :parm1",
       "MaxDate", 1},
      {"CO",
       "SELECT FirstName, LastName, CompanyName, Title, Email1, Email2, Email3, Email4, "
       "Job_Position as 'JobPosition', Address, City, State, Country, Zip, Address2, City2, "
       "State2, Country2, Zip2, Notes, Phone1, Phone2, Phone3, Phone4, Web1, Web2, FromOutlook "
       "as 'IsFromOutlook', Business as 'IsBusiness', ID as 'RecordID' FROM CONTACTS WHERE "
       "ResourceID = :parm1 ORDER BY LastName, FirstName, CompanyName",
       "FirstName,LastName,CompanyName,Title,Email1,Email2,Email3,Email4,JobPosition,Address,"
       "City,State,Country,Zip,Address2,City2,State2,Country2,Zip2,Notes,Phone1,Phone2,Phone3,"
       "Phone4,Web1,Web2,IsFromOutlook,IsBusiness,RecordID",
       1},
      {"AN",
       "select m.Title, m.StartDate, d.EventDate, m.CalculateAge, ((d.EventDate - "
       "m.StartDate)/365) as 'AgeYears', m.Notes, m.ID as 'MasterID', d.ID as 'RecordID' from "
       "AnniversaryMaster m, AnniversaryDetail d where m.ResourceID = :parm1 and "
       "d.AnniversaryMasterID = m.ID order by d.EventDate",
       "Title,StartDate,EventDate,CalculateAge,AgeYears,Notes,MasterID,RecordID", 1},
      {"EX",
       "select m.Description, d.ExpenseDate, m.Reference, m.Vendor, m.Amount, m.Notes, m.ID as "
       "'MasterID', d.ID as 'RecordID' from ExpenseMaster m, ExpenseDetail d where "
       "m.ResourceID = :parm1 and d.ExpenseMasterID = m.ID order by d.ExpenseDate",
       "Description,ExpenseDate,Reference,Vendor,Amount,Notes,MasterID,RecordID", 2},
      {"TA",
       "select DueDate, StartDate, CompleteDate, Description, Priority, PercentComplete, Notes, "
       "FromOutlook as 'IsFromOutlook', ID as 'RecordID' from Tasks where ResourceID = :parm1 "
       "ORDER BY DueDate desc, StartDate desc, Description",
       "DueDate,StartDate,CompleteDate,Description,Priority,PercentComplete,Notes,IsFromOutlook,"
       "RecordID",
       2},
      {"PL",
       "select m.StartDate, m.EndDate, d.EventDate, d.EndDate - d.StartDate + 1 as "
       "'DurationDays', d.EventDate - d.StartDate + 1 as 'DayNumber', l.LegendDescription as "
       "'EventType', m.LegendID as 'EventTypeID', m.Notes, m.ID as 'RecordID' from "
       "PlannerMaster m, PlannerDetail d, PlannerLegend l where m.ResourceID = :parm1 and "
       "d.PlannerMasterID = m.ID and m.LegendID = l.LegendID and l.ResourceID = m.ResourceID "
       "ORDER BY m.StartDate, m.EndDate, d.EventDate",
       "StartDate,EndDate,EventDate,DurationDays,DayNumber,EventType,EventTypeID,Notes,RecordID",
       2},
      {"CA",
       "select d.EventDate, m.StartTime, m.Duration, m.Description, m.Notes, m.FromOutlook as "
       "'IsFromOutlook', m.ID as 'MasterID', d.ID as 'RecordID' from EventMaster m, EventDetail "
       "d where m.ResourceID = :parm1 and m.ID = d.EventMasterID order by d.EventDate, "
       "m.StartTime",
       "EventDate,StartTime,Duration,Description,Notes,IsFromOutlook,MasterID,RecordID", 2},
      {"qryLoadEventsExpenses",
       "select d.ExpenseDate, m.Description, d.ID, m.ID MasterID, m.Repeating, m.Amount from "
       "ExpenseMaster m, ExpenseDetail d where m.ID = d.ExpenseMasterID and m.ResourceID = "
       ":parm1 order by d.ExpenseDate",
       "ExpenseDate,Description,ID,MasterID,Repeating,Amount", 2},
      {"qryLoadEventsAnniversaries",
       "select d.EventDate, m.Title, d.ID, m.ID MasterID from AnniversaryMaster m, "
       "AnniversaryDetail d where m.ID = d.AnniversaryMasterID and m.ResourceID = :parm1 order "
       "by d.EventDate",
       "EventDate,Title,ID,MasterID", 1},
      {"qryLoadEventsPlanner",
       "select d.EventDate, d.InstanceID, L.LegendDescription, d.ID, m.ID MasterID from "
       "PlannerMaster m, PlannerDetail d, PlannerLegend L where m.ID = d.PlannerMasterID and "
       "m.LegendID = L.LegendID and m.ResourceID = L.ResourceID and m.ResourceID = :parm1 order "
       "by d.EventDate",
       "EventDate,InstanceID,LegendDescription,ID,MasterID", 2},
      {"qryLoadEventsTasks",
       "select StartDate, DueDate, Priority, PercentComplete, Description, ID, CompleteDate from "
       "Tasks where ResourceID = :parm1 order by StartDate, DueDate, Priority",
       "StartDate,DueDate,Priority,PercentComplete,Description,ID,CompleteDate", 2},
  };
  return queries;
}

// Parameter values: parm1 1 (resource, master or detail id), the range parameters span
// March 2026 for dates and 0..1000 for amounts and percentages.
void SetParams(TQvoQuery& query) {
  // Every parameter gets a value first, so none is left unset; the steps below overwrite those
  // that stand for a range.
  for (int i = 0; i < query.ParamCount(); ++i) query.Params()[i].SetAsInteger(1);
  const std::string sql = query.SQL().Text();
  // The text tells a date range from a statement where parm2 is an id, such as
  // qryGetCategoriesForRecord with "ResourceID = :parm2". The match is exact in case and spacing,
  // so a new range statement has to write "Date >= :parm2" just like this to get its dates.
  const bool dates = sql.find("Date >= :parm2") != std::string::npos;
  if (dates) {
    query.ParamByName("parm2").SetValue(Variant::FromDateTime(46082.0));  // 2026-03-01
    // A whole number is midnight at the start of the day. The 31st itself is still inside the
    // range, and 1 April, 46113, is outside.
    query.ParamByName("parm3").SetValue(Variant::FromDateTime(46112.0));  // 2026-03-31
  }
  // Five parameters occur only in qryLoadExpenses and qryLoadActiveTasks, whose parm4 and parm5
  // bound an amount or a percentage. The range 0 to 1000 takes in the rent of 500 and both tasks'
  // percentages.
  if (query.ParamCount() == 5) {
    query.ParamByName("parm4").SetAsInteger(0);
    query.ParamByName("parm5").SetAsInteger(1000);
  }
}

TEST(QvoQueryDataModule, EveryQueryOpensOnAnEmptyAndAFilledDatabase) {
  DiskDatabase disk;
  disk.Exec(OrganizerSchema());
  // The first pass runs over empty tables, the second over the same tables once the rows are in.
  // The rows are inserted a single time, which keeps the master IDs at 1.
  for (int filled = 0; filled < 2; ++filled) {
    if (filled) disk.Exec(OrganizerRows());
    for (const DataModuleQuery& q : DataModuleQueries()) {
      if (q.sql == nullptr) continue;
      TQvoQuery query;
      query.SetDataBase(&disk.db);
      query.SetSQL(q.sql);
      // Has to follow SetSQL, which builds the parameter list out of the text; values set earlier
      // would belong to the former list.
      SetParams(query);
      // A statement that fails to open is reported under its name and the loop goes on, so one run
      // shows the failures of the whole list.
      try {
        query.Open();
      } catch (const std::exception& error) {
        ADD_FAILURE() << q.name << ": " << error.what();
        continue;
      }
      EXPECT_EQ(FieldNames(query), q.columns) << q.name;
      // Aggregates give their one row also over no rows.
      const bool aggregate = std::string(q.columns) == "RecordCount" ||
                             std::string(q.columns) == "MaxDate";
      // The condition reads as (filled || aggregate) ? filled_rows : 0. Thus qryEventEntries must
      // give 0 rows and then 2, while qryEventBreakCount gives 1 row in both passes.
      EXPECT_EQ(query.RecordCount(), filled || aggregate ? q.filled_rows : 0) << q.name;
    }
  }
}

}  // namespace

namespace {

// Gives each test a fresh database file with table t and one query connected to it. The helpers
// work on that same query, so a test that needs its query to stay open has to use another one for
// its side statements.
class QvoQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateT();
    query.SetDataBase(&disk.db);
  }
  // The fixture's table t with its three rows.
  void CreateT() {
    // AUTOINC numbers the rows 1, 2 and 3, giving (1,1,10,a), (2,1,20,b) and (3,2,30,c) as ID, d,
    // x, s; the expected values below rest on these. Tests call this again to restore the table
    // and must drop t first, since creating an existing table fails.
    disk.Exec({"CREATE TABLE t (ID AUTOINC, d INTEGER, x INTEGER, s VARCHAR(10), "
               "PRIMARY KEY (ID))",
               "INSERT INTO t (d, x, s) VALUES (1, 10, 'a')",
               "INSERT INTO t (d, x, s) VALUES (1, 20, 'b')",
               "INSERT INTO t (d, x, s) VALUES (2, 30, 'c')"});
  }
  // Leaves the shared query closed with sql as its statement. Settings outside the text stay in
  // force: a row limit or RequestLive set by the test before also applies to this open.
  std::vector<std::string> Rows(const std::string& sql) {
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> rows = ShownRows(query);
    query.Close();
    return rows;
  }
  // Tests compare two of these counts, so tables that exist throughout cancel out and only the
  // result tables that came or went make a difference.
  int MemoryTableCount() {
    TStringList names;
    disk.db.GetTableNames(names, true);
    return names.Count();
  }
  DiskDatabase disk;
  // Declared after disk and so destroyed before it: the query's destructor deletes its result
  // table and still needs the database for that.
  TQvoQuery query;
};

TEST_F(QvoQueryTest, OpenRefusesAStatementWithoutRows) {
  query.SetSQL("delete from t");
  // Setting the text of a DELETE is fine, since ExecSQL could run it; the refusal belongs to Open.
  // That is why SetSQL stands outside the try block here.
  try {
    query.Open();
    FAIL() << "opened";
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 9645);
    EXPECT_NE(std::string(error.what()).find("SQL statement cannot be opened (execute by ExecSQL)"),
              std::string::npos);
  }
  EXPECT_FALSE(query.Active());
}

TEST_F(QvoQueryTest, TableNotFound) {
  // SetSQL accepts a statement over a table that does not exist, although it looks for parameters
  // in the text. The error has to wait for Open, because the table may still be created in
  // between.
  query.SetSQL("select * from Nowhere");
  try {
    query.Open();
    FAIL() << "opened";
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 9645);
    EXPECT_NE(std::string(error.what()).find("Table not found - Nowhere. "), std::string::npos);
  }
}

TEST_F(QvoQueryTest, ChangingSqlRebuildsParams) {
  query.SetSQL("select * from t where d = :a and x > :b and d < :a");
  // The name a stands in the text twice but makes one parameter, so the count is 2 and a single
  // assignment serves both places.
  ASSERT_EQ(query.ParamCount(), 2);
  query.ParamByName("a").SetAsInteger(5);
  query.SetSQL("select * from t where d = :c");
  ASSERT_EQ(query.ParamCount(), 1);
  EXPECT_EQ(query.Params()[0].Name(), "c");
  // The value 5 given to a must not slip into the new list: c starts out null, although it stands
  // at the same position.
  EXPECT_TRUE(query.Params()[0].IsNull());
}

TEST_F(QvoQueryTest, RepeatedExecSqlActsOnTheNewParameterValues) {
  query.SetSQL("delete from t where d = :d");
  query.ParamByName("d").SetAsInteger(1);
  query.ExecSQL();
  EXPECT_EQ(query.RowsAffected(), 2);
  // No SetSQL in between: the second ExecSQL runs the same statement and must bind the parameter
  // again. The first run deletes the two rows with d = 1, the second the one with d = 2, and
  // RowsAffected reports each run by itself instead of a sum of 3.
  query.ParamByName("d").SetAsInteger(2);
  query.ExecSQL();
  EXPECT_EQ(query.RowsAffected(), 1);
  EXPECT_TRUE(Rows("select ID from t").empty());
}

TEST_F(QvoQueryTest, SchemaStatementInsideATransactionRaises10122) {
  disk.db.StartTransaction();
  query.SetSQL("CREATE TABLE n (a INTEGER)");
  EXPECT_EQ(ErrorCodeOf([&] { query.ExecSQL(); }), 10122);
  // The refused statement leaves the caller's transaction open, so the test ends it here before
  // the database goes away.
  disk.db.Rollback();
}

TEST_F(QvoQueryTest, EachOpenLeavesOneResultTableAndDestroyRemovesIt) {
  const int before = MemoryTableCount();
  {
    // The inner scope ends this query's life before the last count, which is how the test gets to
    // see the destructor's work.
    TQvoQuery other;
    other.SetDataBase(&disk.db);
    other.SetSQL("select d from t");
    other.Open();
    other.Close();
    other.Open();
    // Two opens but one more table than before: the second open replaced the first one's result
    // table. A closed query may keep its table until the next open or its destruction.
    EXPECT_EQ(MemoryTableCount(), before + 1);
    EXPECT_EQ(other.TableName().substr(0, 2), "$Q");
  }
  EXPECT_EQ(MemoryTableCount(), before);
}

TEST_F(QvoQueryTest, FailedRunLeavesNoResultTable) {
  disk.Exec({"INSERT INTO t (d, x, s) VALUES (2, 40, 'd')"});
  const int before = MemoryTableCount();
  query.SetSQL("select d, count(*) from t group by d");
  // The statement makes two groups, d = 1 and d = 2, and with a limit of one row a grouped run
  // fails instead of being cut short. A plain SELECT ends quietly at its limit;
  // WalkEndsWhereItsRowSaysOrAtMaxRecordsAndLeavesTheTableFree shows that side.
  query.SetMaxRecords(1);
  EXPECT_EQ(ErrorCodeOf([&] { query.Open(); }), 9645);
  EXPECT_EQ(MemoryTableCount(), before);
  // The run opened a transaction of its own, as the test had none. A failed run has to end it as
  // well, or later statements would join a transaction nobody closes.
  EXPECT_FALSE(disk.db.InTransaction());
}

TEST_F(QvoQueryTest, FailingUpdateLeavesNoPartialChange) {
  // The second row's new key collides with the third row's: the first row's change is rolled
  // back with the rest.
  query.SetSQL("update t set ID = ID + 1");
  // ErrorCodeOf gives 0 when nothing is raised, so this asks for a failure without fixing its
  // code.
  EXPECT_NE(ErrorCodeOf([&] { query.ExecSQL(); }), 0);
  EXPECT_FALSE(disk.db.InTransaction());
  EXPECT_EQ(Rows("select ID from t order by ID"), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(QvoQueryTest, FailedUpdateRollbackLeavesAnOpenQueryOnItsRows) {
  // The rollback of a failed run refreshes the other open queries: they re-read their own
  // result table and stay where they were.
  query.SetSQL("select ID, s from t order by ID");
  query.Open();
  // Moves off the first row to the one with s = 'b'. On the first row the check at the end could
  // not tell a kept cursor from one that was reset.
  query.Next();
  TQvoQuery update;
  update.SetDataBase(&disk.db);
  update.SetSQL("update t set ID = ID + 1");
  EXPECT_NE(ErrorCodeOf([&] { update.ExecSQL(); }), 0);
  EXPECT_FALSE(disk.db.InTransaction());
  ASSERT_TRUE(query.Active());
  EXPECT_EQ(query.RecordCount(), 3);
  EXPECT_EQ(query.FieldByName("s").AsString(), "b");
  query.Close();
}

TEST_F(QvoQueryTest, MaxOverNoRowsGivesZero) {
  // An aggregate over no rows still gives one row, and here its value is 0. A NULL would show as
  // an empty string, so the comparison tells the two apart.
  EXPECT_EQ(Rows("select max(x) as MaxX from t where d = 9"), (std::vector<std::string>{"0"}));
}

TEST_F(QvoQueryTest, LiveResultEditsTheBaseTable) {
  // Only a request, read when the query opens; the CanModify check below tells whether the result
  // really became editable.
  query.SetRequestLive(true);
  query.SetSQL("select s, x from t where d = 1 order by x");
  query.Open();
  ASSERT_TRUE(query.CanModify());
  // Right after Open the cursor is on the first row, which by the sort on x is (a,10). The edit
  // therefore changes the record that the last line looks up by x = 10.
  query.Edit();
  query.FieldByName("s").SetAsString("z");
  query.Post();
  query.Close();
  // Read through a new statement, so the value comes from table t and not from the closed result.
  // RequestLive is still on for this open but plays no part in the outcome.
  EXPECT_EQ(Rows("select s from t where x = 10"), (std::vector<std::string>{"z"}));
}

TEST_F(QvoQueryTest, LiveEditOfARecordChangedMeanwhileRaises8708) {
  query.SetRequestLive(true);
  query.SetSQL("select s, x from t where d = 1 order by x");
  query.Open();
  TQvoQuery other;
  other.SetDataBase(&disk.db);
  other.SetSQL("update t set s = 'y' where x = 10");
  // The base record changes after the result was taken. The open result still shows the old row,
  // and Post has to notice that the record is no longer the one it was read from; otherwise 'z'
  // would silently overwrite 'y'.
  other.ExecSQL();
  query.First();
  query.Edit();
  query.FieldByName("s").SetAsString("z");
  EXPECT_EQ(ErrorCodeOf([&] { query.Post(); }), 8708);
  // Gives up the edit that Post refused before the query is destroyed.
  query.Cancel();
}

TEST_F(QvoQueryTest, FilterTextOnTheResultWorksWithoutSetUp) {
  query.SetSQL("select d, x from t order by x");
  query.Open();
  query.SetFilter("x >= 20");
  query.SetFiltered(true);
  EXPECT_EQ(ShownRows(query), (std::vector<std::string>{"1,20", "2,30"}));
  // Switching the filter off brings the hidden row (1,10) back without a new run of the statement.
  query.SetFiltered(false);
  EXPECT_EQ(ShownRows(query).size(), 3u);
}

// A walk gives the rows an open stores, in their order, each column's value as the opened
// query's field gives it back (nulls, an outer join's missing rows, dates, times, memos).
TEST_F(QvoQueryTest, WalkedRowsAreTheOpenedRowsInTheirOrder) {
  // Row 1 of u has every column filled, row 2 some, row 3 only its link, and row 4 points at no
  // row of t. The UPDATE then adds 0.0000000013 of a day, about 0.11 milliseconds, to row 1's
  // timestamp, so a walk that handed out the raw stored moment would differ from the opened field.
  disk.Exec({"CREATE TABLE u (ID AUTOINC, t_id INTEGER, day DATE, at TIMESTAMP, clock TIME, "
             "amount FLOAT, memo BLOB(1,1), PRIMARY KEY (ID))",
             "INSERT INTO u (t_id, day, at, clock, amount, memo) VALUES (2, '2026-03-02', "
             "'2026-03-02 09:30:15', '09:30:15', 12.5, 'first note')",
             "INSERT INTO u (t_id, day, at, amount) VALUES (1, '1999-12-31', '2000-01-01', -3)",
             "INSERT INTO u (t_id) VALUES (2)",
             "INSERT INTO u (t_id, memo) VALUES (9, 'no t row')",
             // A moment between two milliseconds, which a field gives back rounded.
             "UPDATE u SET at = at + 0.0000000013 WHERE amount = 12.5"});
  // The reference side: collects each field's value as it is, not as text, so that types and NULLs
  // survive for the comparison.
  auto opened = [&](TQvoQuery& q) {
    std::vector<std::vector<Variant>> rows;
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      rows.emplace_back();
      for (int i = 0; i < q.Fields().Count(); ++i) rows.back().push_back(q.Fields()[i].Value());
    }
    q.Close();
    return rows;
  };
  // The walk's side of the comparison. The callback sizes a new row by the column count, lets
  // row.Value write into each element, and copies what it gets, since nothing is stored for it.
  // Returning true asks for the next row; the outer check fails when the statement is refused as
  // not walkable.
  auto walked = [&](TQvoQuery& q) {
    std::vector<std::vector<Variant>> rows;
    EXPECT_TRUE(q.WalkRows([&](const TSelectRow& row) {
      rows.emplace_back(static_cast<size_t>(row.Count()));
      for (int i = 0; i < row.Count(); ++i) row.Value(i, rows.back()[static_cast<size_t>(i)]);
      return true;
    }));
    return rows;
  };
  // Each value as its column's type reads it, a null as "null".
  auto texts = [](const std::vector<std::vector<Variant>>& rows) {
    std::vector<std::string> shown;
    for (const std::vector<Variant>& row : rows) {
      std::string line;
      for (const Variant& value : row) {
        const TVarType type = value.VarType();
        // Tested before the type, so that a NULL shows as "null" and stays distinct from an empty
        // text. ShownRows would not make that difference.
        if (value.IsNull())
          line += "null";
        else if (type == TVarType::varDate || type == TVarType::varDouble)
          line += Format("%.17g", value.AsDouble());  // every bit of a moment or a number
        else
          line += VarToStr(value);
        line += "|";
      }
      shown.push_back(line);
    }
    return shown;
  };
  for (const char* sql :
       {"select * from t", "select s, x from t where d = 1", "select * from u",
        "select u.day, t.ID, u.ID, u.at, u.clock, u.amount, u.memo from t, u "
        "where u.t_id = t.ID and t.d = :d",
        "select t.s, u.day, u.memo from t left join u on u.t_id = t.ID"}) {
    // A fresh query for each statement: the walk comes after an open and close of the same query,
    // which also tries it on a parse that an open left behind.
    TQvoQuery q;
    q.SetDataBase(&disk.db);
    q.SetSQL(sql);
    if (q.ParamCount() > 0) q.ParamByName("d").SetAsInteger(1);
    const std::vector<std::string> expected = texts(opened(q));
    // Guards the comparisons that follow, which would also succeed between two empty lists.
    EXPECT_FALSE(expected.empty()) << sql;
    EXPECT_EQ(texts(walked(q)), expected) << sql;
    EXPECT_FALSE(q.Active());
    // Walked again on the same parse, and with another parameter value.
    EXPECT_EQ(texts(walked(q)), expected) << sql;
    if (q.ParamCount() > 0) {
      // With d = 2 only row 3 of t qualifies, and no row of u has t_id 3. Both lists are empty,
      // and the walk must still return true: no rows is a valid result, whereas false means that
      // the statement cannot be walked.
      q.ParamByName("d").SetAsInteger(2);
      EXPECT_EQ(texts(walked(q)), texts(opened(q))) << sql;
    }
  }
}

TEST_F(QvoQueryTest, WalkRefusesStatementsWhoseRowsComeThroughTheResultTable) {
  for (const char* sql : {"select * from t order by x", "select distinct d from t",
                          "select d, count(*) from t group by d", "select count(*) from t",
                          "select x + 1 from t", "select d from t group by d having d > 1",
                          "select * from t where x in (select x from t where d = 2)"}) {
    query.SetSQL(sql);
    int rows = 0;
    // The callback would return true from its first call on, so it would not stop a walk by
    // itself; rows staying 0 proves that it was not called at all.
    EXPECT_FALSE(query.WalkRows([&](const TSelectRow&) { return ++rows > 0; })) << sql;
    EXPECT_EQ(rows, 0) << sql;
    EXPECT_FALSE(query.Active());
    // Rows sets the same text again, which changes nothing, and opens it. The refusal must leave
    // the query usable, because opening it is what a caller does next.
    EXPECT_FALSE(Rows(sql).empty()) << sql << ": opened as before";
  }
  query.SetSQL("delete from t");
  // A statement without rows raises an error instead of returning false, as opening it would not
  // help either.
  EXPECT_THROW(query.WalkRows([](const TSelectRow&) { return true; }), EQvoDatabaseError);
}

TEST_F(QvoQueryTest, WalkEndsWhereItsRowSaysOrAtMaxRecordsAndLeavesTheTableFree) {
  query.SetSQL("select x from t");
  std::vector<int> seen;
  // Collects x until stop_after values are seen. With 2 the callback returns true after 10, as 1 <
  // 2, and false after 20, as 2 < 2 fails, so the walk ends there. With 99 the table runs out
  // first.
  auto walk = [&](int stop_after) {
    seen.clear();
    return query.WalkRows([&](const TSelectRow& row) {
      Variant value;
      row.Value(0, value);
      seen.push_back(value.AsInteger());
      return static_cast<int>(seen.size()) < stop_after;
    });
  };
  // A walk ended by its callback still counts as done and returns true.
  EXPECT_TRUE(walk(2));
  EXPECT_EQ(seen, (std::vector<int>{10, 20}));
  query.SetMaxRecords(2);
  EXPECT_TRUE(walk(99));
  EXPECT_EQ(seen, (std::vector<int>{10, 20}));
  // Zero lifts the limit, and the third row comes back.
  query.SetMaxRecords(0);
  EXPECT_TRUE(walk(99));
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
  // The walk holds no table in use afterwards.
  TQvoQuery change;
  change.SetDataBase(&disk.db);
  change.SetSQL("ALTER TABLE t ADD n INTEGER");
  // ALTER TABLE needs the table free, so a lock or reader left over from any walk above, including
  // the one stopped early, would make it fail. The query walks again afterwards over the changed
  // structure.
  EXPECT_NO_THROW(change.ExecSQL());
  EXPECT_TRUE(walk(99));
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(QvoQueryTest, JoinAndAggregateResultsAreNeverLive) {
  query.SetRequestLive(true);
  query.SetSQL("select d, count(*) from t group by d");
  // Asking for a live result is no error here: the statement opens as usual, and only CanModify
  // tells that its grouped rows stand for no single record of t.
  query.Open();
  EXPECT_FALSE(query.CanModify());
}

}  // namespace

namespace {

TEST_F(QvoQueryTest, AQueryDoesNotWaitForAnotherProgramReadingItsTable) {
  // The child runs on a connection of its own. The channel sets the order: it sends 'r' once it
  // holds the read lock, then waits in Receive, so the lock is certainly held while the parent
  // runs its query.
  TChildProcess child([&](TChildChannel& channel) {
    TQvoDataBase other;
    disk.Setup(other);
    other.Open();
    TQvoQuery reader;
    reader.SetDataBase(&other);
    reader.SetSQL("select * from t");
    // The other program is in the middle of its own run: a transaction with a read of t.
    other.StartTransaction();
    TQvoDatasetBridge table;
    table.SetDataBase(&other);
    table.SetTableName("t");
    table.DataSetOpen();
    table.ReadLockTable();
    channel.Send('r');
    channel.Receive();
    table.UnlockTable();
    other.Commit();
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'r');
  EXPECT_EQ(Rows("select d from t order by d"), (std::vector<std::string>{"1", "1", "2"}));
  // Lets the child go on to unlock and commit; only then can Wait see it finish. Sent after the
  // parent's query, as sending it earlier would allow the query to run without the other reader.
  child.Send('x');
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace

namespace {

TEST_F(QvoQueryTest, AlterTableAndIndexStatementsRestructureAndGiveBackTheSharedConnection) {
  // The starting point of the test. The restructuring must give back a connection in this same
  // shared state, so it has to be shared to begin with.
  ASSERT_FALSE(disk.db.Exclusive());
  query.SetSQL("ALTER TABLE t ADD n INTEGER");
  ASSERT_NO_THROW(query.ExecSQL());
  EXPECT_FALSE(disk.db.Exclusive());
  EXPECT_TRUE(disk.db.Connected());
  // The new column is NULL in the existing row, hence the empty text after the comma.
  EXPECT_EQ(Rows("select d, n from t where d = 2"), (std::vector<std::string>{"2,"}));
  query.SetSQL("CREATE INDEX ByD ON t (d)");
  ASSERT_NO_THROW(query.ExecSQL());
  query.SetSQL("DROP INDEX t ByD");
  ASSERT_NO_THROW(query.ExecSQL());
  // A failing statement restores the connection too.
  query.SetSQL("ALTER TABLE t DROP Missing");
  // The table exists but the column does not, so this fails at a later point than a missing table
  // would. The two checks after it make sure that the failure path also returns a connected,
  // shared database.
  EXPECT_EQ(ErrorCodeOf([&] { query.ExecSQL(); }), 9645);
  EXPECT_FALSE(disk.db.Exclusive());
  EXPECT_TRUE(disk.db.Connected());
}

// A query opened again runs the statement it parsed before, with the parameters' new values,
// unless a table it reads changed structure meanwhile (through any statement or component).
TEST_F(QvoQueryTest, ReopenedQueryTakesNewParametersAndTheTablesNewStructure) {
  TQvoQuery other;
  other.SetDataBase(&disk.db);
  other.SetSQL("select * from t where d = :d order by x");
  // Sets only the parameter and not the text, so each call may use the earlier parse. Returns the
  // field names and the last row: for d = 1 the rows sorted by x end with "2,1,20,b", giving
  // "ID,d,x,s:2,1,20,b".
  auto open_with = [&](int d) {
    other.ParamByName("d").SetAsInteger(d);
    other.Open();
    std::vector<std::string> rows = ShownRows(other);
    const std::string fields = FieldNames(other);
    other.Close();
    return fields + ":" + (rows.empty() ? "" : rows.back());
  };
  EXPECT_EQ(open_with(1), "ID,d,x,s:2,1,20,b");
  EXPECT_EQ(open_with(2), "ID,d,x,s:3,2,30,c");
  // Run by a different query while other is closed. Nothing tells other about it, so its next open
  // must find out by itself that the earlier parse no longer fits; the "*" then takes in n.
  query.SetSQL("ALTER TABLE t ADD n INTEGER");
  ASSERT_NO_THROW(query.ExecSQL());
  disk.Exec({"UPDATE t SET n = 7 WHERE d = 2"});
  EXPECT_EQ(open_with(2), "ID,d,x,s,n:3,2,30,c,7");
}

// The first open runs the parse SetSQL made to list the parameters, unless what it read no
// longer holds: a table created, restructured or dropped between SetSQL and Open is seen as it
// is at Open; rows changed meanwhile are read at Open.
TEST_F(QvoQueryTest, FirstOpenAfterSetSqlSeesTablesAsTheyAreAtOpen) {
  struct Case {
    const char* name;
    std::vector<std::string> between;  // run after SetSQL, before Open
    std::string expected;              // field names : last row, or the error code
  };
  const Case cases[] = {
      {"unchanged", {}, "ID,d,x,s:3,2,30,c"},
      {"row added", {"INSERT INTO t (d, x, s) VALUES (2, 50, 'e')"}, "ID,d,x,s:4,2,50,e"},
      {"column added",
       {"ALTER TABLE t ADD n INTEGER", "UPDATE t SET n = 7 WHERE d = 2"},
       "ID,d,x,s,n:3,2,30,c,7"},
      {"table dropped", {"DROP TABLE t"}, "9645"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Lives in an inner scope, so that it is gone before the table is dropped and made again for
      // the next case.
      TQvoQuery other;
      other.SetDataBase(&disk.db);
      other.SetSQL("select * from t where d = :d order by x");
      other.ParamByName("d").SetAsInteger(2);
      // The order is the point of the test: SetSQL has parsed the statement and the value is bound
      // to its parameter list before the tables change, and only then comes Open.
      disk.Exec(c.between);
      std::string got;
      const int code = ErrorCodeOf([&] {
        other.Open();
        const std::vector<std::string> rows = ShownRows(other);
        got = FieldNames(other) + ":" + (rows.empty() ? "" : rows.back());
        other.Close();
      });
      // A case expects either rows or an error code in the same string. When Open raises, got
      // stays empty and the code, 9645 for the dropped table, is compared instead.
      EXPECT_EQ(code != 0 ? std::to_string(code) : got, c.expected);
    }
    // Back to the fixture's table for the next case.
    if (c.between.empty() || c.between.front() != "DROP TABLE t") disk.Exec({"DROP TABLE t"});
    CreateT();
  }
  // A statement over a table that does not exist yet at SetSQL finds it at Open.
  TQvoQuery later;
  later.SetDataBase(&disk.db);
  // The table v does not exist yet, so the parse made here can find no column k. Open must not
  // reuse that failure and has to look again.
  later.SetSQL("select k from v");
  disk.Exec({"CREATE TABLE v (k INTEGER)", "INSERT INTO v (k) VALUES (4)"});
  later.Open();
  EXPECT_EQ(ShownRows(later), (std::vector<std::string>{"4"}));
}

// A closed query leaves its tables free for ALTER TABLE and DROP TABLE on the same
// connection, whatever the shape of its statement, and opens again over the new structure.
TEST_F(QvoQueryTest, ClosedQueryDoesNotHoldItsTablesInUse) {
  // The values make each statement give exactly one row for d = 2. In the correlated one, for
  // example, the smallest w for k = 2 is 6, and the row with x = 30 passes, as does the later one
  // with x = 40.
  disk.Exec({"CREATE TABLE u (k INTEGER, w INTEGER)", "INSERT INTO u (k, w) VALUES (1, 5)",
             "INSERT INTO u (k, w) VALUES (2, 6)"});
  struct Case {
    const char* sql;  // reads t
    bool live;
    bool all_of_t;    // shows every column of t
  };
  const Case cases[] = {
      {"select * from t where d = :d", false, true},
      {"select * from t where d = :d", true, true},
      {"select t.* from t, u where t.d = u.k and t.d = :d", false, true},
      {"select * from t where x > (select min(w) from u where u.k = t.d) and d = :d", false, true},
      {"select * from t where d in (select k from u where k = :d)", false, true},
      {"select d, count(*) from t where d = :d group by d", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TQvoQuery other;
    other.SetDataBase(&disk.db);
    other.SetRequestLive(c.live);
    other.SetSQL(c.sql);
    other.ParamByName("d").SetAsInteger(2);
    // Twice: a query opened again over its earlier parse frees its tables on close too.
    for (int run = 0; run < 2; ++run) {
      other.Open();
      EXPECT_EQ(other.RecordCount(), 1);
      other.Close();
    }
    // other is closed but still alive here and keeps its statement. Any table it had left open
    // would block this ALTER TABLE on the same connection.
    query.SetSQL("ALTER TABLE t ADD n INTEGER");
    ASSERT_NO_THROW(query.ExecSQL());
    disk.Exec({"UPDATE t SET n = 7 WHERE d = 2"});
    other.Open();
    ASSERT_EQ(other.RecordCount(), 1);
    // The grouped statement shows only d and a count, so it has no field n to look at; its row
    // count alone is checked.
    if (c.all_of_t) EXPECT_EQ(other.FieldByName("n").AsInteger(), 7);
    other.Close();
    query.SetSQL("DROP TABLE t");
    ASSERT_NO_THROW(query.ExecSQL());
    // The same name again with a structure of its own.
    disk.Exec({"CREATE TABLE t (ID AUTOINC, d INTEGER, x INTEGER, s VARCHAR(10), q INTEGER, "
               "PRIMARY KEY (ID))",
               "INSERT INTO t (d, x, s, q) VALUES (2, 40, 'e', 3)"});
    // The table has the same name as the one the query last read but is a new one with column q in
    // place of n. Going by the name alone would bind the old structure to it.
    other.Open();
    ASSERT_EQ(other.RecordCount(), 1);
    if (c.all_of_t) EXPECT_EQ(FieldNames(other), "ID,d,x,s,q");
    other.Close();
    // A statement run with ExecSQL and kept leaves its target free as well.
    TQvoQuery change;
    // change stays alive until the end of the loop body, so the DROP TABLE below runs while a
    // statement over t is still held by its query.
    change.SetDataBase(&disk.db);
    change.SetSQL("UPDATE t SET x = x + 1 WHERE d = 2");
    change.ExecSQL();
    EXPECT_EQ(change.RowsAffected(), 1);
    // Back to the fixture's table for the next case.
    query.SetSQL("DROP TABLE t");
    ASSERT_NO_THROW(query.ExecSQL());
    CreateT();
  }
}

// A correlated sub-query keeps its tables open from one outer row to the next; when the
// statement ends (a SELECT's run, an UPDATE's or DELETE's ExecSQL) they are free for ALTER
// TABLE and DROP TABLE on the same connection.
TEST_F(QvoQueryTest, CorrelatedSubqueryLeavesItsTablesFreeWhenTheStatementEnds) {
  struct Case {
    const char* sql;
    int rows;  // rows shown, or rows changed
  };
  // The counts follow from t's d values 1, 1, 2 and u's k values 1, 2. In the second statement d =
  // 1 gives 2 * 10 = 20, which neither 10 nor 20 exceeds, while d = 2 gives 10, which 30 does. The
  // DELETE looks for k = d + 1: k = 2 exists for d = 1 but k = 3 does not, so only the row with d
  // = 2 goes.
  const Case cases[] = {
      {"select ID from t where exists (select k from u where u.k = t.d)", 3},
      {"select ID from t where x > (select count(*) from u where u.k >= t.d) * 10", 1},
      {"select ID from t where d in (select k from u a where a.k = t.d and "
       "exists (select k from u b where b.w > a.w - 1 and b.k = t.d))",
       3},
      {"update t set x = x + 1 where exists (select k from u where u.k = t.d)", 3},
      {"delete from t where not exists (select k from u where u.k = t.d + 1)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // Created again for each case, because the case ends by dropping it to prove that it is free.
    disk.Exec({"CREATE TABLE u (k INTEGER, w INTEGER, PRIMARY KEY (k))",
               "INSERT INTO u (k, w) VALUES (1, 5)", "INSERT INTO u (k, w) VALUES (2, 6)"});
    TQvoQuery other;
    other.SetDataBase(&disk.db);
    other.SetSQL(c.sql);
    // rfind with position 0 can match only at the start, so this is a test for the prefix. It
    // relies on the statements above being written in lower case.
    const bool select = std::string(c.sql).rfind("select", 0) == 0;
    if (select) {
      // Twice: the second run takes the sub-query's tables afresh as well.
      for (int run = 0; run < 2; ++run) {
        other.Open();
        EXPECT_EQ(other.RecordCount(), c.rows);
        other.Close();
      }
    } else {
      other.ExecSQL();
      EXPECT_EQ(other.RowsAffected(), c.rows);
    }
    // other still exists and holds its statement. The table at stake is u, read only inside the
    // sub-query, which unlike the outer table is kept open between outer rows.
    query.SetSQL("ALTER TABLE u ADD n INTEGER");
    ASSERT_NO_THROW(query.ExecSQL());
    query.SetSQL("DROP TABLE u");
    ASSERT_NO_THROW(query.ExecSQL());
    // Back to the fixture's table for the next case.
    query.SetSQL("DROP TABLE t");
    ASSERT_NO_THROW(query.ExecSQL());
    CreateT();
  }
}

// Another program's commit between two runs of a statement with a correlated sub-query shows
// in the second run, in the sub-query's table as in the outer one.
TEST_F(QvoQueryTest, CorrelatedSubquerySeesAnotherProgramsCommitBetweenRuns) {
  disk.Exec({"CREATE TABLE u (k INTEGER, w INTEGER, PRIMARY KEY (k))",
             "INSERT INTO u (k, w) VALUES (1, 5)"});
  TQvoQuery other;
  other.SetDataBase(&disk.db);
  // The two conditions make the result turn over when k = 2 is added. With k = 1 alone, d = 1
  // finds its row and counts 1, giving IDs 1 and 2. With both keys, d = 1 counts 2 and falls out,
  // while d = 2 now exists and counts 1, giving ID 3. A stale view of u would show up at once.
  other.SetSQL("select ID from t where exists (select k from u where u.k = t.d) and "
               "(select count(*) from u where u.k >= t.d) = 1 order by ID");
  auto run = [&] {
    other.Open();
    std::vector<std::string> rows = ShownRows(other);
    other.Close();
    return rows;
  };
  EXPECT_EQ(run(), (std::vector<std::string>{"1", "2"}));
  auto commit_elsewhere = [&](const char* sql) {
    // A process and connection of its own, so nothing reaches the query under test except through
    // the database file.
    TChildProcess child([&](TChildChannel&) {
      TQvoDataBase elsewhere;
      disk.Setup(elsewhere);
      elsewhere.Open();
      TQvoQuery change;
      change.SetDataBase(&elsewhere);
      change.SetSQL(sql);
      change.ExecSQL();
      return 0;
    });
    // Waits for the child to end, so its change is committed before the caller runs the statement
    // again.
    EXPECT_EQ(child.Wait(), 0) << sql;
  };
  commit_elsewhere("INSERT INTO u (k, w) VALUES (2, 6)");
  EXPECT_EQ(run(), (std::vector<std::string>{"3"}));
  commit_elsewhere("DELETE FROM u WHERE k = 2");
  EXPECT_EQ(run(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(QvoQueryTest, CreateAndDropTable) {
  query.SetSQL("CREATE TABLE n (a INTEGER, b VARCHAR(5))");
  ASSERT_NO_THROW(query.ExecSQL());
  query.SetSQL("CREATE TABLE n (a INTEGER)");
  // A name already taken is an ordinary failure of the run, 9645, and so is dropping a table that
  // is gone; 10122 stays reserved for schema statements inside a transaction.
  EXPECT_EQ(ErrorCodeOf([&] { query.ExecSQL(); }), 9645);
  query.SetSQL("DROP TABLE n");
  ASSERT_NO_THROW(query.ExecSQL());
  query.SetSQL("DROP TABLE n");
  EXPECT_EQ(ErrorCodeOf([&] { query.ExecSQL(); }), 9645);
}

}  // namespace

namespace {

TEST_F(QvoQueryTest, MasterSourceFillsUnsetParametersAndReopensOnScroll) {
  TQvoQuery master;
  master.SetDataBase(&disk.db);
  // Gives one row per value, d = 1 and then d = 2. Its column has the name of the parameter in the
  // detail statement, and that shared name is what links them.
  master.SetSQL("select d from t group by d");
  TDataSource source;
  source.SetDataSet(&master);
  query.SetSQL("select x from t where d = :d order by x");
  query.SetDataSource(&source);
  // The master opens first, so it has a current row when the detail query, whose d was not set by
  // anyone, needs a value for it.
  master.Open();
  query.Open();
  // Reads the open query without closing or reopening it, unlike Rows, so new rows can only come
  // from the reopening that the master's move causes.
  auto values = [&] {
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) rows.push_back(query.Fields()[0].AsString());
    return rows;
  };
  EXPECT_EQ(values(), (std::vector<std::string>{"10", "20"}));
  master.Next();
  EXPECT_EQ(values(), (std::vector<std::string>{"30"}));
  query.Close();
  // The query belongs to the fixture and outlives master and source, which are locals, so the link
  // is undone before they are destroyed.
  query.SetDataSource(nullptr);
}

TEST_F(QvoQueryTest, DataSourceLinkedToTheQueryIsRefused) {
  TDataSource source;
  source.SetDataSet(&query);
  // The source shows this very query, so the query would be its own master and each move would
  // reopen it.
  EXPECT_THROW(query.SetDataSource(&source), EDatabaseError);
}

}  // namespace

namespace {

// Refresh of an open query, on a database file and on the in-memory database.
class QvoQueryRefreshTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      memory_ = std::make_unique<MemoryDatabase>();
    } else {
      disk_ = std::make_unique<DiskDatabase>();
    }
    Exec({"CREATE TABLE t (ID AUTOINC, d INTEGER, x INTEGER, s VARCHAR(10), "
          "PRIMARY KEY (ID))",
          "INSERT INTO t (d, x, s) VALUES (1, 10, 'a')",
          "INSERT INTO t (d, x, s) VALUES (1, 20, 'b')",
          "INSERT INTO t (d, x, s) VALUES (2, 30, 'c')"});
    query.SetDataBase(&db());
  }
  void TearDown() override { query.Close(); }
  // SetUp creates exactly one of the two databases, and the helpers reach it through this
  // function.
  TQvoDataBase& db() { return memory_ ? memory_->db : disk_->db; }
  // Uses a query of its own, since the fixture's query is usually open while the tables change
  // beneath it.
  void Exec(const std::vector<std::string>& statements) {
    TQvoQuery other;
    other.SetDataBase(&db());
    for (const std::string& sql : statements) {
      other.SetSQL(sql);
      ASSERT_NO_THROW(other.ExecSQL()) << sql;
    }
  }
  std::vector<std::string> Shown() { return ShownRows(query); }
  int MemoryTableCount() {
    TStringList names;
    db().GetTableNames(names, true);
    return names.Count();
  }
  // Moves the cursor to the row whose field s holds value.
  void GoTo(const std::string& value) {
    for (query.First(); !query.Eof(); query.Next())
      if (query.FieldByName("s").AsString() == value) return;
    FAIL() << "no row " << value;
  }

  std::unique_ptr<MemoryDatabase> memory_;
  std::unique_ptr<DiskDatabase> disk_;
  // Declared last and therefore destroyed first, while the database that holds its result table
  // still exists.
  TQvoQuery query;
};

// Covers every TEST_P of this fixture, also one defined further down. The names Disk and Memory
// take the place of plain index numbers in the test output.
INSTANTIATE_TEST_SUITE_P(DiskAndMemory, QvoQueryRefreshTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

TEST_P(QvoQueryRefreshTest, ShowsRowsInsertedChangedAndDeletedSinceOpen) {
  // Each step runs after the ones before it.
  const std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
      {"INSERT INTO t (d, x, s) VALUES (1, 15, 'n')", {"10,a", "15,n", "20,b"}},
      {"UPDATE t SET s = 'z' WHERE x = 10", {"10,z", "15,n", "20,b"}},
      {"DELETE FROM t WHERE x = 20", {"10,z", "15,n"}},
      {"DELETE FROM t WHERE d = 1", {}},
      {"INSERT INTO t (d, x, s) VALUES (1, 5, 'm')", {"5,m"}}};
  query.SetSQL("select x, s from t where d = 1 order by x");
  query.Open();
  // Counted after Open, so it already includes the query's own result table.
  const int tables = MemoryTableCount();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"10,a", "20,b"}));
  for (const auto& [sql, rows] : steps) {
    Exec({sql});
    query.Refresh();
    EXPECT_EQ(Shown(), rows) << sql;
    EXPECT_EQ(query.RecordCount(), static_cast<int>(rows.size())) << sql;
    // The run's own table is gone again: the query shows its one result table.
    EXPECT_EQ(MemoryTableCount(), tables) << sql;
  }
}

TEST_P(QvoQueryRefreshTest, RunsWithTheCurrentParameterValues) {
  query.SetSQL("select s from t where d = :d order by s");
  query.ParamByName("d").SetAsInteger(1);
  query.Open();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "b"}));
  // Only the value changes; the query stays open and its rows stay those of d = 1 until Refresh
  // runs the statement with the new one.
  query.ParamByName("d").SetAsInteger(2);
  query.Refresh();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"c"}));
}

TEST_P(QvoQueryRefreshTest, GroupedAndSubQueryStatementsRunAgain) {
  struct Case {
    const char* sql;
    const char* insert;  // runs between Open and the refreshes
    std::vector<std::string> rows;
  };
  // In the second case the insert moves the average itself: from 60 / 3 = 20, which only c
  // exceeds, to 75 / 4 = 18.75, which b exceeds too. A refresh that kept the sub-query's first
  // value would miss b. In the first case d = 1 becomes 10 + 20 + 15 = 45 over 3 rows.
  const std::vector<Case> cases = {
      {"select d, count(*) as n, sum(x) as total from t group by d",
       "INSERT INTO t (d, x, s) VALUES (1, 15, 'n')", {"1,3,45", "2,1,30"}},
      {"select s from t where x > (select avg(x) from t) order by s",
       "INSERT INTO t (d, x, s) VALUES (1, 15, 'n')", {"b", "c"}},
      {"select s from t where d in (select d from t where s = 'c') order by s",
       "INSERT INTO t (d, x, s) VALUES (2, 15, 'n')", {"c", "n"}}};
  for (const Case& c : cases) {
    // Takes out the row the case before added, so each case starts from the three rows of SetUp.
    // In the first round there is nothing to delete, which is no error.
    Exec({"DELETE FROM t WHERE s = 'n'"});
    query.SetSQL(c.sql);
    query.Open();
    Exec({c.insert});
    // Twice: the statement's sub-query items go with each run.
    query.Refresh();
    query.Refresh();
    EXPECT_EQ(Shown(), c.rows) << c.sql;
    query.Close();
  }
}

TEST_P(QvoQueryRefreshTest, KeepsTheCursorOnTheSameRow) {
  for (const std::string sql : {"select s, x from t", "select s, x from t order by s desc"}) {
    // Sets the same start for both rounds: a, b, c and d. In the second round the delete removes
    // the e left by the first, and a has been put back at the end of that round.
    Exec({"DELETE FROM t WHERE s >= 'd'", "INSERT INTO t (d, x, s) VALUES (1, 40, 'd')"});
    query.SetSQL(sql);
    query.Open();
    GoTo("b");
    // Rows before and after the current one come and go; it stays current.
    Exec({"DELETE FROM t WHERE s = 'a'", "INSERT INTO t (d, x, s) VALUES (1, 50, 'e')",
          "DELETE FROM t WHERE s = 'd'"});
    query.Refresh();
    EXPECT_EQ(query.FieldByName("s").AsString(), "b") << sql;
    // Of a, b, c, d the ends a and d are gone and e is new, which leaves b, c and e. The row b has
    // moved up a place in the unsorted result, so keeping the old record number would land on c.
    EXPECT_EQ(query.RecordCount(), 3) << sql;
    query.Close();
    Exec({"INSERT INTO t (d, x, s) VALUES (1, 10, 'a')"});
  }
}

TEST_P(QvoQueryRefreshTest, ChangedRowStaysCurrentByItsSortKey) {
  query.SetSQL("select ID, s from t order by ID");
  query.Open();
  GoTo("b");
  // The new row (2,y) no longer equals the current (2,b), so the search by equal values finds
  // nothing and the sort key ID = 2 has to identify it. Deleting a moves the row to record number
  // 1, which rules out a match by position.
  Exec({"UPDATE t SET s = 'y' WHERE s = 'b'", "DELETE FROM t WHERE s = 'a'"});
  query.Refresh();
  EXPECT_EQ(query.FieldByName("s").AsString(), "y");
  EXPECT_EQ(query.RecNo(), 1);
}

TEST_P(QvoQueryRefreshTest, LiveRowStaysCurrentWhenItsValuesChangeAndStaysEditable) {
  query.SetRequestLive(true);
  query.SetSQL("select s, x from t order by x");
  query.Open();
  GoTo("b");
  // Changes the shown text and the sort key alike, so neither equal values nor the key can find
  // the row again. Only the base record behind the live row identifies it. With x = 5 it sorts
  // first, hence record number 1.
  Exec({"UPDATE t SET x = 5, s = 'y' WHERE s = 'b'"});
  query.Refresh();
  EXPECT_EQ(query.FieldByName("s").AsString(), "y");
  EXPECT_EQ(query.RecNo(), 1);
  ASSERT_TRUE(query.CanModify());
  query.Edit();
  query.FieldByName("s").SetAsString("w");
  query.Post();
  // Each x grows by one after the edit was posted: 5, 10 and 30 become 6, 11 and 31. That w is
  // still there after the second refresh shows that the post reached the base table and not just
  // the result.
  Exec({"UPDATE t SET x = x + 1"});
  query.Refresh();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"w,6", "a,11", "c,31"}));
}

TEST_P(QvoQueryRefreshTest, VanishedCurrentRowLeavesTheCursorOnANeighbour) {
  query.SetSQL("select s from t order by s");
  query.Open();
  GoTo("b");
  Exec({"DELETE FROM t WHERE s = 'b'"});
  query.Refresh();
  const std::string current = query.FieldByName("s").AsString();
  // Either neighbour is accepted; the rule is only that the cursor ends on an existing row and not
  // on the deleted one.
  EXPECT_TRUE(current == "a" || current == "c") << current;
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "c"}));
}

TEST_P(QvoQueryRefreshTest, FailedRerunRaisesAndLeavesTheQueryOpenOnItsRows) {
  // A second group does not fit a limit of one row.
  Exec({"DELETE FROM t WHERE d = 2"});
  query.SetSQL("select d, count(*) as n from t group by d");
  query.SetMaxRecords(1);
  // With the rows of d = 2 deleted there is one group, and it just fits the limit of one row, so
  // this first open succeeds.
  query.Open();
  const int tables = MemoryTableCount();
  Exec({"INSERT INTO t (d, x, s) VALUES (3, 40, 'd')",
        "INSERT INTO t (d, x, s) VALUES (3, 50, 'e')"});
  EXPECT_EQ(ErrorCodeOf([&] { query.Refresh(); }), 9645);
  ASSERT_TRUE(query.Active());
  EXPECT_EQ(query.FieldByName("d").AsString(), "1");
  EXPECT_EQ(MemoryTableCount(), tables);
  EXPECT_FALSE(db().InTransaction());
  // The old row is still shown: group 1 with a count of 2. The new rows replace the old ones only
  // after the run has succeeded, so a failure leaves the result whole.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1,2"}));
  // Once the statement runs again, the refresh does too.
  Exec({"DELETE FROM t WHERE d = 1"});
  query.Refresh();
  // With d = 1 deleted, the group d = 3 with its two rows is the only one and fits the limit
  // again. The failed refresh must not have left anything behind that stops this one.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"3,2"}));
}

TEST_P(QvoQueryRefreshTest, FailedRerunOfASubQueryStatementCanRunAgain) {
  query.SetSQL("select s from t where x = (select x from t where d = 2) order by s");
  query.Open();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"c"}));
  const int tables = MemoryTableCount();
  // A sub-query giving two rows where one value is wanted.
  Exec({"INSERT INTO t (d, x, s) VALUES (2, 10, 'n')"});
  EXPECT_NE(ErrorCodeOf([&] { query.Refresh(); }), 0);
  ASSERT_TRUE(query.Active());
  // Neither the run's table nor the sub-query's stays behind.
  EXPECT_EQ(MemoryTableCount(), tables);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"c"}));
  Exec({"DELETE FROM t WHERE s = 'c'"});
  query.Refresh();
  // Without c the sub-query gives the single value 10, held by a and by the new n. The rerun has
  // to prepare the sub-query afresh, since the failed run has used it up.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "n"}));
}

}  // namespace

namespace {

TEST_P(QvoQueryRefreshTest, FilteredQueryAndBlobColumnsAfterRefresh) {
  Exec({"CREATE TABLE b (ID AUTOINC, k INTEGER, txt BLOB(1,1))",
        "INSERT INTO b (k, txt) VALUES (1, 'one')", "INSERT INTO b (k, txt) VALUES (2, 'two')",
        "INSERT INTO b (k, txt) VALUES (3, 'three')"});
  query.SetSQL("select k, txt from b order by k");
  query.Open();
  // The filter belongs to the open query and not to its statement, so it must still apply to the
  // rows a refresh brings: k = 4 appears and k = 0 stays hidden.
  query.SetFilter("k >= 2");
  query.SetFiltered(true);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"2,two", "3,three"}));
  Exec({"UPDATE b SET txt = 'deux' WHERE k = 2", "INSERT INTO b (k, txt) VALUES (4, 'four')",
        "INSERT INTO b (k, txt) VALUES (0, 'zero')"});
  query.Refresh();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"2,deux", "3,three", "4,four"}));
  query.SetFiltered(false);
  // Without the filter the result has k from 0 to 4, so the refresh did fetch the hidden rows too.
  EXPECT_EQ(query.RecordCount(), 5);
}

TEST_F(QvoQueryTest, RollbackRerunsOpenQueriesSoTheyShowTheRolledBackState) {
  // The rollback refreshes every open query; a rerun replaces the query's table readers,
  // which the rollback must not touch afterwards.
  TQvoQuery other;
  other.SetDataBase(&disk.db);
  other.SetSQL("select x from t where d = 2 order by x");
  disk.db.StartTransaction();
  // Runs on the same connection and so inside the open transaction; it is not committed by itself,
  // and the rollback below takes it away.
  disk.Exec({"INSERT INTO t (d, x, s) VALUES (2, 40, 'd')"});
  query.SetSQL("select s from t order by s");
  query.Open();
  other.Open();
  query.Last();
  // Confirms that the uncommitted row was in the result before the rollback. Without this the
  // final comparison could succeed on a query that had missed it.
  EXPECT_EQ(query.FieldByName("s").AsString(), "d");
  disk.db.Rollback();
  ASSERT_TRUE(query.Active());
  EXPECT_EQ(ShownRows(query), (std::vector<std::string>{"a", "b", "c"}));
  // The second open query must be refreshed as well: its uncommitted row with x = 40 is gone and
  // 30 remains.
  EXPECT_EQ(ShownRows(other), (std::vector<std::string>{"30"}));
  query.Close();
}

}  // namespace

namespace {

// A result takes its memos at the SELECT, whatever their length: memos of the table changed
// afterwards leave an open result as it was, read with a condition or without.
TEST_F(QvoQueryTest, ResultMemosOfEveryLengthStayAsTheyWereAtTheSelect) {
  disk.Exec({"CREATE TABLE notes (k INTEGER, m BLOB(1,1))"});
  // The NULL entry has to stay first, because its INSERT writes k as a literal 0 while the
  // expected text uses the index.
  const int lengths[] = {-1, 0, 1, 247, 248, 249, 600};  // -1: NULL
  std::vector<std::string> inserts, expected;
  for (int k = 0; k < static_cast<int>(std::size(lengths)); ++k) {
    std::string memo;
    // The alphabet starts one letter later for each k, so memos of different rows differ from
    // their first letter and a mix-up between rows is noticed. For k = 2 with length 1 the memo is
    // "c".
    for (int i = 0; i < lengths[k]; ++i) memo.push_back(static_cast<char>('a' + (i + k) % 26));
    inserts.push_back(lengths[k] < 0 ? "INSERT INTO notes (k) VALUES (0)"
                                     : "INSERT INTO notes (k, m) VALUES (" + std::to_string(k) +
                                           ", '" + memo + "')");
    // A NULL and an empty memo both show as nothing after the comma: "0," and "1,". The list is
    // already in text order as long as k has one digit, which lets it be compared with the sorted
    // rows.
    expected.push_back(std::to_string(k) + "," + memo);
  }
  for (const char* sql : {"select k, m from notes", "select k, m from notes where k >= 0"}) {
    SCOPED_TRACE(sql);
    // The round before ended by overwriting every memo, so the table is filled again from the
    // start.
    disk.Exec({"DELETE FROM notes"});
    disk.Exec(inserts);
    TQvoQuery result;
    result.SetDataBase(&disk.db);
    result.SetSQL(sql);
    result.Open();
    // The rows come in the order of their places in the file.
    auto sorted_rows = [&result] {
      std::vector<std::string> rows = ShownRows(result);
      std::sort(rows.begin(), rows.end());
      return rows;
    };
    EXPECT_EQ(expected, sorted_rows());
    // Run while the result is open. A result that only pointed at the table's memos would now show
    // the new text.
    disk.Exec({"UPDATE notes SET m = 'changed'"});
    EXPECT_EQ(expected, sorted_rows());
    result.Close();
    // Shows that the update really reached the table, without which the unchanged result would
    // prove nothing. It uses the fixture's query and leaves result alone.
    EXPECT_EQ("1,changed", Rows("select k, m from notes where k = 1").front());
  }
}

}  // namespace

namespace {

// A result of thousands of rows (its record-number index over more than one level of nodes)
// holds every row once, in the order the rows were read, each at its record number; so does
// one cut short by the row limit.
TEST_F(QvoQueryTest, ManyResultRowsComeInTheirOrderAtTheirRecordNumbers) {
  std::vector<std::string> fill = {"CREATE TABLE big (k INTEGER)"};
  for (int k = 0; k < 10; ++k)
    fill.push_back("INSERT INTO big (k) VALUES (" + std::to_string(k) + ")");
  // Each statement doubles the table by copying it with n added, n being its row count at that
  // moment. Ten rows double for n = 10, 20 and so on up to 2560, nine times, giving 5120 rows with
  // k from 0 to 5119 without gaps. A gap would break the order check below.
  for (int n = 10; n < 5000; n *= 2)
    fill.push_back("INSERT INTO big (k) SELECT k + " + std::to_string(n) + " FROM big");
  disk.Exec(fill);
  const struct {
    const char* sql;
    int max_records;
    int first, rows;  // k of the first row, rows
  } cases[] = {
      {"select k from big", 0, 0, 5120},
      {"select k from big where k >= 100", 0, 100, 5020},
      {"select k from big", 1000, 0, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sql) + " " + std::to_string(c.max_records));
    TQvoQuery result;
    result.SetDataBase(&disk.db);
    result.SetMaxRecords(c.max_records);
    result.SetSQL(c.sql);
    result.Open();
    EXPECT_EQ(c.rows, result.RecordCount());
    int rows = 0;
    // Gathered in one flag, so a broken order gives one failure instead of thousands.
    bool in_order = true;
    for (result.First(); !result.Eof(); result.Next()) {
      // Record numbers start at 1 and k at c.first, hence rows + 1 against c.first + rows. The
      // check needs the rows in the order they were inserted, which the statements get without an
      // ORDER BY.
      in_order = in_order && result.FieldByName("k").AsInteger() == c.first + rows &&
                 result.RecNo() == rows + 1;
      ++rows;
    }
    EXPECT_TRUE(in_order);
    EXPECT_EQ(c.rows, rows);
    // Jumps straight to a row in the middle instead of walking there. For the second case that is
    // record 2510, whose k is 100 + 2510 - 1 = 2609.
    result.SetRecNo(c.rows / 2);
    EXPECT_EQ(c.first + c.rows / 2 - 1, result.FieldByName("k").AsInteger());
    result.Close();
  }
}

}  // namespace

namespace {

// Masters of three users and their details on disk, with the indexes that make the user's
// masters look their details up one after another (as the organizer's files have them: the
// detail's index on the master link alone, as earlier files keep it, or going on with the
// date): memos of every kind, NULL texts, dates and master links, and dates with a time of
// day at the edges of a range.
class LookedUpDetails : public QvoQueryTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    // Comes first, since it connects the query and the tables below belong to the same database.
    QvoQueryTest::SetUp();
    disk.Exec(OrganizerSchema());
    disk.Exec({"CREATE INDEX ByResource ON EventMaster (ResourceID)",
               "CREATE INDEX ByMaster ON EventDetail (" + GetParam() + ")"});
    std::vector<std::string> rows;
    const std::string long_memo(600, 'n');
    // Masters get the IDs 1 to 24 and go to users 1, 2, 3 in turn, eight each. The memo cycles by
    // four and the NULL description by five, so the combinations spread over the users. The start
    // time is on 1899-12-30, day zero of the date values, which leaves a plain time of day.
    for (int i = 0; i < 24; ++i) {
      const std::string memos[] = {"NULL", "''", "'short'", "'" + long_memo + "'"};
      const std::string& notes = memos[i % 4];
      const std::string description = i % 5 == 0 ? "NULL" : "'event " + std::to_string(i) + "'";
      rows.push_back("INSERT INTO EventMaster (ResourceID, StartTime, Duration, Description, "
                     "Notes, FromOutlook) VALUES (" + std::to_string(i % 3 + 1) +
                     ", '1899-12-30 09:" + std::to_string(10 + i) + "', " +
                     std::to_string(15 * i) + ", " + description + ", " + notes + ", " +
                     (i % 2 ? "TRUE" : "FALSE") + ")");
    }
    for (int i = 0; i < 150; ++i) {
      // Links run from 1 to 23, so master 24 has no details, and every 17th detail has no master.
      // Neither may appear in an inner join.
      const std::string master = i % 17 == 0 ? "NULL" : std::to_string(i % 23 + 1);
      // The day runs from 1 to 28, with a leading zero below 10, and the time goes by i modulo 3.
      // For i = 10 this gives '2026-03-11 00:00'. The times at the very start and end of a day
      // test the borders of a range.
      const std::string date = i % 19 == 0 ? "NULL"
                               : "'2026-03-" + std::string(i % 28 < 9 ? "0" : "") +
                                     std::to_string(i % 28 + 1) +
                                     (i % 3 == 0   ? " 23:59:59'"
                                      : i % 3 == 1 ? " 00:00'"
                                                   : " 12:30'");
      rows.push_back("INSERT INTO EventDetail (EventMasterID, EventDate) VALUES (" + master +
                     ", " + date + ")");
    }
    disk.Exec(rows);
  }

  // The rows of a statement with parameters, sorted.
  std::vector<std::string> SortedRows(TQvoQuery& q, const std::map<std::string, Variant>& params) {
    // Closed first, so that the values are set on a closed query and each call is a new open of
    // the same statement. Sorting removes the difference in order between a joined result and rows
    // put together by hand.
    q.Close();
    for (const auto& [name, value] : params) q.ParamByName(name).SetValue(value);
    q.Open();
    std::vector<std::string> rows = ShownRows(q);
    q.Close();
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

// The calendar's statement reads a user's details through the detail's index and tests their
// dates on the records as stored; its rows are those the two tables give on their own, joined
// here, whichever range the same query is opened for again; and the columns copied from both
// tables' records as stored (memos, NULLs) are the tables' own.
TEST_P(LookedUpDetails, JoinRowsAreTheTablesOwnRowsJoinedForEveryRangeOpenedAgain) {
  TQvoQuery masters, details, join;
  // The three queries live through all ranges and users, so from the second round on each open
  // repeats a statement that has run before with other values.
  for (TQvoQuery* q : {&masters, &details, &join}) q->SetDataBase(&disk.db);
  masters.SetSQL("select ID, Description, StartTime, Duration, Notes, FromOutlook "
                 "from EventMaster where ResourceID = :parm1");
  // The column order matters for the expected rows. EventMasterID comes last here and ID first in
  // the masters' rows, so appending a master row without its ID to a detail row gives exactly the
  // columns of the join: date, detail ID, master ID, description and so on.
  details.SetSQL("select EventDate, ID, EventMasterID from EventDetail "
                 "where EventDate >= :parm2 and EventDate <= :parm3");
  join.SetSQL("select d.EventDate, d.ID, m.ID MasterID, m.Description, m.StartTime, m.Duration, "
              "m.Notes, m.FromOutlook from EventMaster m, EventDetail d where m.ID = "
              "d.EventMasterID and m.ResourceID = :parm1 and d.EventDate >= :parm2 and "
              "d.EventDate <= :parm3 order by d.EventDate");
  struct Range {
    double from, to;
    bool empty;
  };
  // The third range is a single moment and needs a detail stored at exactly 12:30 on the 11th.
  // Detail 123 is one (i = 122, as 122 % 28 = 10 and 122 % 3 = 2); its master 8 belongs to user 2,
  // so the other users may well have no rows there.
  const Range ranges[] = {{2.0, 73050.0, false},                    // 1900 to 2100
                          {46085.0, 46092.0 + 86399.0 / 86400, false},  // 4 to 11 March
                          {46092 + 12.5 / 24, 46092 + 12.5 / 24, false},  // the 11th at 12:30
                          {46200.0, 46300.0, true},
                          {46085.0, 46084.0, true}};                // to before from
  for (const Range& range : ranges) {
    bool any = false;  // some user has rows in the range
    for (int user = 1; user <= 3; ++user) {
      SCOPED_TRACE(::testing::Message()
                   << "user " << user << ", " << range.from << " to " << range.to);
      const std::map<std::string, Variant> params = {{"parm1", Variant(user)},
                                                     {"parm2", Variant::FromDateTime(range.from)},
                                                     {"parm3", Variant::FromDateTime(range.to)}};
      std::map<std::string, std::string> master_rows;  // ID -> the rest of the row
      // Cuts the row at its first comma: the ID in front becomes the key, and the rest keeps its
      // leading comma, ready to be appended. Commas further on do no harm.
      for (const std::string& row : SortedRows(masters, {{"parm1", Variant(user)}}))
        master_rows[row.substr(0, row.find(','))] = row.substr(row.find(','));
      std::vector<std::string> expected;
      for (const std::string& row : SortedRows(details, {{"parm2", params.at("parm2")},
                                                          {"parm3", params.at("parm3")}})) {
        // Takes the text after the last comma, the master's ID. For a detail without a master this
        // is empty and finds no entry, so the row drops out just as it does in the join.
        const std::string master = row.substr(row.rfind(',') + 1);
        const auto found = master_rows.find(master);
        if (found != master_rows.end()) expected.push_back(row + found->second);
      }
      std::sort(expected.begin(), expected.end());
      any = any || !expected.empty();
      EXPECT_EQ(SortedRows(join, params), expected);
    }
    // Keeps the comparison honest: a range meant to hold rows must give some for at least one
    // user, and the other two ranges must give none.
    EXPECT_EQ(!any, range.empty) << range.from << " to " << range.to;
  }
}

// A left join delivers a master without details once, its detail's columns empty, beside the
// rows whose columns come as stored from both tables; the result keeps the memos as they were
// when it was made.
TEST_P(LookedUpDetails, LeftJoinRowsWithoutDetailAndMemosKeptAtTheSelect) {
  // Becomes ID 25, after the 24 masters of SetUp, and no detail refers to it.
  disk.Exec({"INSERT INTO EventMaster (ResourceID, Description, Notes) VALUES (2, 'alone', 'm')"});
  const std::string sql =
      "select m.ID, m.Description, m.Notes, d.ID, d.EventDate from EventMaster m left join "
      "EventDetail d on m.ID = d.EventMasterID where m.ResourceID = 2";
  TQvoQuery masters, details, join;
  for (TQvoQuery* q : {&masters, &details, &join}) q->SetDataBase(&disk.db);
  masters.SetSQL("select ID, Description, Notes from EventMaster where ResourceID = 2");
  details.SetSQL("select EventMasterID, ID, EventDate from EventDetail");
  // A multimap, as one master can have several details. Details without a master are filed under
  // an empty key, which no master's ID equals.
  std::multimap<std::string, std::string> detail_rows;  // master ID -> ",ID,EventDate"
  for (const std::string& row : SortedRows(details, {}))
    detail_rows.emplace(row.substr(0, row.find(',')), row.substr(row.find(',')));
  std::vector<std::string> expected;
  for (const std::string& row : SortedRows(masters, {})) {
    const auto [first, last] = detail_rows.equal_range(row.substr(0, row.find(',')));
    // Two bare commas stand for the two empty detail columns: "25,alone,m" becomes "25,alone,m,,".
    if (first == last) expected.push_back(row + ",,");
    for (auto it = first; it != last; ++it) expected.push_back(row + it->second);
  }
  std::sort(expected.begin(), expected.end());
  // Makes sure the expected list really contains an unmatched master, the case this test is about.
  EXPECT_NE(std::find(expected.begin(), expected.end(),
                      std::to_string(25) + ",alone,m,,"), expected.end());
  join.SetSQL(sql);
  join.Open();
  // The memos change while the join is open and before its rows are read. The expected rows were
  // put together earlier, from the old memos, and the result has to match those.
  disk.Exec({"UPDATE EventMaster SET Notes = 'changed'"});
  std::vector<std::string> rows = ShownRows(join);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, expected);
}

INSTANTIATE_TEST_SUITE_P(DetailIndexes, LookedUpDetails,
                         ::testing::Values("EventMasterID", "EventMasterID, EventDate"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // The parameter itself cannot serve as the name: the second one
                           // contains a comma and a space, and test names allow only letters,
                           // digits and underscores.
                           return info.param == "EventMasterID" ? std::string("MasterLinkAlone")
                                                                : std::string("LinkAndDate");
                         });

}  // namespace
