// The query component over a database file: the organizer's data-module queries on an empty
// and a filled database, parameters, the row limit, ExecSQL statements, transactions, failed
// runs and live results.

#include "engine/sql/qvo_query.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/sql/query_test_util.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/storage_test_util.h"

namespace {

using dataset_test::ErrorCodeOf;

// The organizer's tables the data module's queries read.
const std::vector<std::string>& OrganizerSchema() {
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
  DiskDatabase() {
    Setup(db);
    db.CreateDatabase();
    db.Open();
  }
  void Setup(TQvoDataBase& database) {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName("Org.qvo");
    database.SetLockRetryMaximum(20);
    database.SetLockRetryInterval(5);
  }
  // Runs each statement with ExecSQL.
  void Exec(const std::vector<std::string>& statements) {
    TQvoQuery query;
    query.SetDataBase(&db);
    for (const std::string& sql : statements) {
      query.SetSQL(sql);
      ASSERT_NO_THROW(query.ExecSQL()) << sql;
    }
  }
  TTempFolder folder;
  TQvoDataBase db;
};

std::string FieldNames(TDataSet& dataset) {
  std::string names;
  for (int i = 0; i < dataset.Fields().Count(); ++i)
    names += (i ? "," : "") + dataset.Fields()[i].FieldName();
  return names;
}

struct DataModuleQuery {
  const char* name;
  const char* sql;
  const char* columns;
  int filled_rows;  // rows on the filled database with every parameter 1 / the March range
};

const std::vector<DataModuleQuery>& DataModuleQueries() {
  static const std::vector<DataModuleQuery> queries = {
      {"qryPopulatePlanner",
       "select m.ID MasterID, d.ID DetailID, m.LegendID, d.EventDate, m.Repeating, m.StartDate, "
       "m.EndDate, d.StartDate DetailStartDate, d.EndDate DetailEndDate, d.PlannerMasterID, "
       "d.InstanceID, m.Repeating from PlannerMaster m, PlannerDetail d where m.ID = "
       "d.PlannerMasterID and m.ResourceID = :parm1 order by d.EventDate, d.InstanceID",
       "MasterID,DetailID,LegendID,EventDate,Repeating,StartDate,EndDate,DetailStartDate,"
       "DetailEndDate,PlannerMasterID,InstanceID,Repeating_1",
       2},
  };
  return queries;
}

TEST(QvoQueryDataModule, EveryQueryOpensOnAnEmptyAndAFilledDatabase) {
  DiskDatabase disk;
  disk.Exec(OrganizerSchema());
  for (int filled = 0; filled < 2; ++filled) {
    if (filled) disk.Exec(OrganizerRows());
    for (const DataModuleQuery& q : DataModuleQueries()) {
      TQvoQuery query;
      query.SetDataBase(&disk.db);
      query.SetSQL(q.sql);
      for (int i = 0; i < query.ParamCount(); ++i) query.Params()[i].SetAsInteger(1);
      ASSERT_NO_THROW(query.Open()) << q.name;
      EXPECT_EQ(FieldNames(query), q.columns) << q.name;
      EXPECT_EQ(query.RecordCount(), filled ? q.filled_rows : 0) << q.name;
    }
  }
}

}  // namespace
