// The organizer's data module: its components, their statements and the master-table rules.
#include "organizer/shell/core/data_module.h"

#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/organizer_schema.h"
#include "platform/core/string_list.h"

// Describes the organizer's tables and queries as data and sets up the components from it.
// TableSpecs and QuerySpecs pair a member of TdbMod with its settings, and the constructor, the
// destructor, Tables and Queries all walk these two lists. The listed components share the
// connection dbMain, whose login gets user and password from LoginCredentials. Five master tables
// also get events that keep the alarm named by their AlarmID in step with the temporary alarm
// record. The constructor does not set dbMod, so the pointer has to be assigned before DataModule
// is called.
TdbMod* dbMod = nullptr;

// Keeps the check for a missing module in one place, so callers can use the reference without
// testing a pointer. The reference is good only while the module exists and must not be kept
// beyond that.
TdbMod& DataModule() {
  Assert(dbMod != nullptr, "The data module does not exist", "data_module");
  return *dbMod;
}

namespace {

// One parameter of a statement. The name is written without the colon, so "parm1" belongs to
// :parm1 in the SQL text.
struct TParamSpec {
  const char* Name;
  TFieldType Type;  // ftUnknown: untyped
};

// One declared result field. Size matters for the strings, such as 255 for a Title; the other
// types in the list below give 0.
struct TFieldSpec {
  const char* Name;
  TFieldType Type;
  int Size;
};

// A query component as the module declares it.
struct TQuerySpec {
  // A pointer to member rather than an address, so that one static list serves the module at hand:
  // this->*spec.Query picks its component.
  TQvoQuery TdbMod::*Query;
  const char* Name;
  // Adjacent literals are joined by the compiler into one line, and only a comma between them
  // starts a new one. A literal that is continued therefore needs its own blank at the join, as in
  // "m.StartDate, " before "m.EndDate".
  std::vector<const char*> Lines;  // the SQL text, line by line
  bool ReadOnly;
  std::vector<TParamSpec> Params;
  // In the list below a query declares fields exactly when it also has OrderFields, and each name
  // in OrderFields is among them. Keep the two together when adding a row.
  std::vector<TFieldSpec> Fields;  // declared result fields
  // Names are joined by ";" and repeat the order by of the statement, where the row has one. A
  // change to one of them needs the same change in the other.
  const char* OrderFields;         // fields of the index "idxorderby", or null
  // Must name fields that are also in OrderFields. It is read only when OrderFields is set.
  const char* DescFields;          // its descending fields, or null
};

constexpr TFieldType kUntyped = ftUnknown;

// Declares the first count names, so Untyped(3) gives parm1, parm2 and parm3. The count must match
// the parameters in the statement and can be at most 5, the length of the name array.
std::vector<TParamSpec> Untyped(int count) {
  static const char* const names[] = {"parm1", "parm2", "parm3", "parm4", "parm5"};
  std::vector<TParamSpec> params;
  for (int i = 0; i < count; ++i) params.push_back({names[i], kUntyped});
  return params;
}

// Builds the list on the first call and returns the same one afterwards. A new query member needs
// a row here, because its name, text and database come from the row and the destructor closes only
// what is listed. Rows with no text, such as qryGeneric and qryAlarms, still get their name, flags
// and database.
const std::vector<TQuerySpec>& QuerySpecs() {
  using M = TdbMod;
  // PL counts days with both ends included: an entry from the 10th to the 12th has DurationDays 12
  // - 10 + 1 = 3, and its row for the 11th has DayNumber 2. The legend is joined on ResourceID as
  // well as LegendID, since LegendID alone would also match the legends of other resources.
  // qryLoadActiveTasks keeps its "PercentComplete < 100" beside the range in parm4 and parm5, so a
  // range up to 100 still leaves finished tasks to qryLoadCompletedTasks.
  static const std::vector<TQuerySpec> specs = {
      {&M::qryPopulatePlanner, "qryPopulatePlanner",
       {"select m.ID MasterID, d.ID DetailID, m.LegendID, d.EventDate, m.Repeating, m.StartDate, "
        "m.EndDate, d.StartDate DetailStartDate, d.EndDate DetailEndDate, d.PlannerMasterID, "
        "d.InstanceID from PlannerMaster m, PlannerDetail d where m.ID = d.PlannerMasterID and "
        "m.ResourceID = :parm1 order by d.EventDate, d.InstanceID"},
       true, {{"parm1", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryPlannerEvents, "qryPlannerEvents",
       {"select * from PlannerDetail where InstanceID = 1 and PlannerMasterID = (select "
        "PlannerMasterID from PlannerDetail where ID = :parm1) order by EventDate"},
       true, Untyped(1), {}, nullptr, nullptr},
      {&M::qryPlannerBreakCount, "qryPlannerBreakCount",
       {"select count ID as RecordCount from PlannerDetail where ParentID = -1 and "
        "PlannerMasterID = (select PlannerMasterID from PlannerDetail where ID = :parm1)"},
       false, {{"parm1", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryAnniversary1, "qryAnniversary1",
       {"Select d.EventDate, m.IconIndex, m.ID MasterID, m.Title, m.CalculateAge, m.StartDate, "
        "d.ID as 'DetailID' From AnniversaryMaster m, AnniversaryDetail d where m.ID = "
        "d.AnniversaryMasterID and m.ResourceID = :parm1 and d.EventDate >= :parm2 and "
        "d.EventDate <= :parm3 order by d.EventDate"},
       true, Untyped(3),
       {{"EventDate", ftDateTime, 0}, {"IconIndex", ftInteger, 0}, {"MasterID", ftInteger, 0},
        {"Title", ftString, 255}, {"CalculateAge", ftBoolean, 0}, {"StartDate", ftDateTime, 0},
        {"DetailID", ftInteger, 0}},
       "EventDate", nullptr},
      {&M::qryDeleteCategories, "qryDeleteCategories",
       {"delete from CategoriesLookup where (ResourceID = :parm1) and (CategoryID = :parm2)"},
       false, {{"parm1", ftInteger}, {"parm2", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryDeleteCategories2, "qryDeleteCategories2",
       {"delete from CategoriesLookup where (EntityTypeID = :parm1) and (ResourceID = :parm2) "
        "and (EntityID = :parm3)"},
       false, {{"parm1", ftInteger}, {"parm2", ftInteger}, {"parm3", ftInteger}}, {}, nullptr,
       nullptr},
      {&M::qryGetCategoriesForRecord, "qryGetCategoriesForRecord",
       {"select CategoryID from CategoriesLookup where (EntityTypeID = :parm1) and (ResourceID "
        "= :parm2) and (EntityID = :parm3) order by CategoryID"},
       true, {{"parm1", ftInteger}, {"parm2", ftInteger}, {"parm3", ftInteger}}, {}, nullptr,
       nullptr},
      {&M::qryLoadExpenses, "qryLoadExpenses",
       {"select d.ExpenseDate, m.Description, m.Amount, d.ID, m.ID MasterID from ExpenseMaster "
        "m, ExpenseDetail d where m.ID = d.ExpenseMasterID and m.ResourceID = :parm1 and "
        "d.ExpenseDate >= :parm2 and d.ExpenseDate <= :parm3 and m.Amount >= :parm4 and "
        "m.Amount <= :parm5 order by d.ExpenseDate"},
       true,
       {{"parm1", ftInteger}, {"parm2", ftDateTime}, {"parm3", ftDateTime}, {"parm4", ftFloat},
        {"parm5", ftFloat}},
       {}, nullptr, nullptr},
      {&M::qryDeleteExpenseMaster, "qryDeleteExpenseMaster",
       {"delete from ExpenseMaster where ResourceID = :parm1 and ID = :parm2"},
       false, {{"parm1", ftInteger}, {"parm2", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryDeleteExpenseDetail, "qryDeleteExpenseDetail",
       {"delete from ExpenseDetail where ExpenseMasterID = :parm1"},
       false, {{"parm1", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryLoadExpenseGraph, "qryLoadExpenseGraph",
       {"select m.Amount, d.ExpenseDate from ExpenseMaster m, ExpenseDetail d where m.ID = "
        "d.ExpenseMasterID and m.ResourceID = :parm1 and d.ExpenseDate >= :parm2 and "
        "d.ExpenseDate <= :parm3 order by d.ExpenseDate"},
       false, {{"parm1", ftInteger}, {"parm2", ftDateTime}, {"parm3", ftDateTime}}, {}, nullptr,
       nullptr},
      {&M::qryGeneric, "qryGeneric", {}, true, {}, {}, nullptr, nullptr},
      {&M::qryExpenseEntries, "qryExpenseEntries",
       {"select ExpenseDate, ID from ExpenseDetail where ExpenseMasterID = :parm1 order by "
        "ExpenseDate"},
       false, {{"parm1", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryExpenseBreakCount, "qryExpenseBreakCount",
       {"select count ID as RecordCount from ExpenseDetail where ExpenseMasterID = :parm1"},
       false, {{"parm1", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryExpenseGetLatestDate, "qryExpenseGetLatestDate",
       {"select max(ExpenseDate) as MaxDate from ExpenseDetail where ExpenseMasterID = :parm1"},
       false, {{"parm1", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryPlannerGetLatestDate, "qryPlannerGetLatestDate",
       {"select max(EndDate) as MaxDate from PlannerDetail where PlannerMasterID = :parm1"},
       false, {{"parm1", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryLoadActiveTasks, "qryLoadActiveTasks",
       {"select DueDate, Description, Priority, ID from Tasks where ResourceID = :parm1 and "
        "DueDate >= :parm2 and DueDate <= :parm3 and PercentComplete >= :parm4 and "
        "PercentComplete <= :parm5 and PercentComplete < 100 order by DueDate, Priority, "
        "Description"},
       true, Untyped(5), {}, nullptr, nullptr},
      {&M::qryLoadCompletedTasks, "qryLoadCompletedTasks",
       {"select CompleteDate, Description, Priority, ID from Tasks where ResourceID = :parm1 and "
        "PercentComplete = 100 order by CompleteDate desc, Priority, Description"},
       true, Untyped(1), {}, nullptr, nullptr},
      {&M::qryLoadContactHeaders, "qryLoadContactHeaders",
       {"select FirstName, LastName, CompanyName, ID, EMail1, Business, Phone1, Phone2, "
        "Job_Position, Categories from Contacts where ResourceID = :parm1 order by FirstName, "
        "LastName, CompanyName"},
       false, Untyped(1), {}, nullptr, nullptr},
      {&M::qryLoadContactDetails, "qryLoadContactDetails",
       {"select * from Contacts where ResourceID = :parm1 and ID = :parm2"},
       false, {{"parm1", ftInteger}, {"parm2", ftInteger}}, {}, nullptr, nullptr},
      {&M::qryLoadEvents, "qryLoadEvents",
       {"select d.EventDate, m.Description, d.ID, m.ID MasterID, m.StartTime, m.Duration, "
        "m.Notes, m.IconIndex, m.FromOutlook, m.AlarmID, m.Repeating from EventMaster m, "
        "EventDetail d where m.ID = d.EventMasterID and m.ResourceID = :parm1 and d.EventDate >= "
        ":parm2 and d.EventDate <= :parm3 order by d.EventDate"},
       true, Untyped(3), {}, nullptr, nullptr},
      {&M::qryDeleteEventMaster, "qryDeleteEventMaster",
       {"delete from EventMaster where ResourceID = :parm1 and ID = :parm2"},
       false, Untyped(2), {}, nullptr, nullptr},
      {&M::qryDeleteEventDetail, "qryDeleteEventDetail",
       {"delete from EventDetail where EventMasterID = :parm1"},
       false, Untyped(1), {}, nullptr, nullptr},
      {&M::qryEventEntries, "qryEventEntries",
       {"select EventDate, ID from EventDetail where EventMasterID = :parm1 order by EventDate"},
       false, Untyped(1), {}, nullptr, nullptr},
      {&M::qryEventBreakCount, "qryEventBreakCount",
       {"select count ID as RecordCount from EventDetail where EventMasterID = :parm1"},
       false, Untyped(1), {}, nullptr, nullptr},
      {&M::qryEventGetLatestDate, "qryEventGetLatestDate",
       {"select max(EventDate) as MaxDate from EventDetail where EventMasterID = :parm1"},
       false, Untyped(1), {}, nullptr, nullptr},
      {&M::CO, "CO",
       {"SELECT FirstName, LastName, CompanyName, Title, Email1, Email2, Email3, Email4, "
        "Job_Position as 'JobPosition', Address, City, State, Country, Zip, Address2, City2, "
        "State2, Country2, Zip2, Notes, Phone1, Phone2, Phone3, Phone4, Web1, Web2, FromOutlook "
        "as 'IsFromOutlook', Business as 'IsBusiness', ID as 'RecordID' FROM CONTACTS WHERE "
        "ResourceID = :parm1",
        "ORDER BY LastName, FirstName, CompanyName"},
       true, Untyped(1), {}, nullptr, nullptr},
      {&M::AN, "AN",
       {"select m.Title, m.StartDate, d.EventDate, m.CalculateAge, ((d.EventDate - "
        "m.StartDate)/365) as 'AgeYears', m.Notes, m.ID as 'MasterID', d.ID as 'RecordID' from "
        "AnniversaryMaster m, AnniversaryDetail d where m.ResourceID = :parm1 and "
        "d.AnniversaryMasterID = m.ID",
        "order by d.EventDate"},
       true, Untyped(1),
       {{"Title", ftString, 255}, {"StartDate", ftDateTime, 0}, {"EventDate", ftDateTime, 0},
        {"CalculateAge", ftBoolean, 0}, {"AgeYears", ftFloat, 0}, {"Notes", ftMemo, 0},
        {"MasterID", ftInteger, 0}, {"RecordID", ftInteger, 0}},
       "EventDate", nullptr},
      {&M::EX, "EX",
       {"select m.Description, d.ExpenseDate, m.Reference, m.Vendor, m.Amount, m.Notes, m.ID as "
        "'MasterID', d.ID as 'RecordID' from ExpenseMaster m, ExpenseDetail d where "
        "m.ResourceID = :parm1 and d.ExpenseMasterID = m.ID",
        "order by d.ExpenseDate"},
       true, Untyped(1),
       {{"Description", ftString, 255}, {"ExpenseDate", ftDateTime, 0},
        {"Reference", ftString, 128}, {"Vendor", ftString, 255}, {"Amount", ftFloat, 0},
        {"Notes", ftMemo, 0}, {"MasterID", ftInteger, 0}, {"RecordID", ftInteger, 0}},
       "ExpenseDate", nullptr},
      {&M::TA, "TA",
       {"select DueDate, StartDate, CompleteDate, Description, Priority, PercentComplete, Notes, "
        "FromOutlook as 'IsFromOutlook', ID as 'RecordID' from Tasks where ResourceID = :parm1",
        "ORDER BY DueDate desc, StartDate desc, Description"},
       true, Untyped(1),
       {{"DueDate", ftDateTime, 0}, {"StartDate", ftDateTime, 0}, {"CompleteDate", ftDateTime, 0},
        {"Description", ftString, 255}, {"Priority", ftSmallint, 0},
        {"PercentComplete", ftSmallint, 0}, {"Notes", ftMemo, 0}, {"IsFromOutlook", ftBoolean, 0},
        {"RecordID", ftInteger, 0}},
       "DueDate;StartDate;Description", "DueDate;StartDate"},
      {&M::PL, "PL",
       {"select m.StartDate, m.EndDate, d.EventDate, d.EndDate - d.StartDate + 1 as "
        "'DurationDays', d.EventDate - d.StartDate + 1 as 'DayNumber', l.LegendDescription as "
        "'EventType', m.LegendID as 'EventTypeID', m.Notes, m.ID as 'RecordID' from "
        "PlannerMaster m, PlannerDetail d, PlannerLegend l where m.ResourceID = :parm1 and "
        "d.PlannerMasterID = m.ID and m.LegendID = l.LegendID and l.ResourceID = m.ResourceID",
        "ORDER BY m.StartDate, m.EndDate, d.EventDate"},
       true, Untyped(1),
       {{"StartDate", ftDateTime, 0}, {"EndDate", ftDateTime, 0}, {"EventDate", ftDateTime, 0},
        {"DurationDays", ftFloat, 0}, {"DayNumber", ftFloat, 0}, {"EventType", ftString, 32},
        {"EventTypeID", ftInteger, 0}, {"Notes", ftMemo, 0}, {"RecordID", ftInteger, 0}},
       "StartDate;EndDate;EventDate", nullptr},
      {&M::CA, "CA",
       {"select d.EventDate, m.StartTime, m.Duration, m.Description, m.Notes, m.FromOutlook as "
        "'IsFromOutlook', m.ID as 'MasterID', d.ID as 'RecordID' from EventMaster m, EventDetail "
        "d where m.ResourceID = :parm1 and m.ID = d.EventMasterID",
        "order by d.EventDate, m.StartTime"},
       true, Untyped(1),
       {{"EventDate", ftDateTime, 0}, {"StartTime", ftDateTime, 0}, {"Duration", ftInteger, 0},
        {"Description", ftString, 255}, {"Notes", ftMemo, 0}, {"IsFromOutlook", ftBoolean, 0},
        {"MasterID", ftInteger, 0}, {"RecordID", ftInteger, 0}},
       "EventDate;StartTime", nullptr},
      {&M::qryShowAllByCategory, "qryShowAllByCategory", {"a"}, true, {}, {}, nullptr, nullptr},
      {&M::qryLoadEventsExpenses, "qryLoadEventsExpenses",
       {"select d.ExpenseDate, m.Description, d.ID, m.ID MasterID, m.Repeating, m.Amount from "
        "ExpenseMaster m, ExpenseDetail d where m.ID = d.ExpenseMasterID and m.ResourceID = "
        ":parm1 order by d.ExpenseDate"},
       true, Untyped(1), {}, nullptr, nullptr},
      {&M::qryLoadEventsAnniversaries, "qryLoadEventsAnniversaries",
       {"select d.EventDate, m.Title, d.ID, m.ID MasterID from AnniversaryMaster m, "
        "AnniversaryDetail d where m.ID = d.AnniversaryMasterID and m.ResourceID = :parm1 order "
        "by d.EventDate"},
       true, Untyped(1), {}, nullptr, nullptr},
      {&M::qryLoadEventsPlanner, "qryLoadEventsPlanner",
       {"select d.EventDate, d.InstanceID, L.LegendDescription, d.ID, m.ID MasterID from "
        "PlannerMaster m, PlannerDetail d, PlannerLegend L where m.ID = d.PlannerMasterID and "
        "m.LegendID = L.LegendID and m.ResourceID = L.ResourceID and m.ResourceID = :parm1 order "
        "by d.EventDate"},
       true, Untyped(1), {}, nullptr, nullptr},
      {&M::qryLoadEventsTasks, "qryLoadEventsTasks",
       {"select StartDate, DueDate, Priority, PercentComplete, Description, ID, CompleteDate from "
        "Tasks where ResourceID = :parm1 order by StartDate, DueDate, Priority"},
       true, Untyped(1), {}, nullptr, nullptr},
      {&M::qryAlarms, "qryAlarms", {}, true, {},
       {{"ActivationDate", ftDate, 0}, {"ActivationTime", ftTime, 0},
        {"AlarmEnabled", ftBoolean, 0}, {"TypeMessageEnabled", ftBoolean, 0},
        {"TypeKestrumEnabled", ftBoolean, 0}, {"TypeSoundEnabled", ftBoolean, 0},
        {"TypeProgramEnabled", ftBoolean, 0}, {"TypeEmailEnabled", ftBoolean, 0},
        {"EntityTypeID", ftInteger, 0}},
       "EntityTypeID;ActivationDate;ActivationTime", nullptr},
  };
  return specs;
}

// A table component: its member and the table it opens.
struct TTableSpec {
  TQvoTable TdbMod::*Table;
  const char* Name;
  // Need not be unique. tblAlarms and tblAlarms_Alarms both open Alarms, and Messages,
  // QuickReminder and AlarmSnooze are doubled in the same way, which gives each pair two
  // components that are opened and closed separately.
  const char* TableName;
};

// Built once, like the query list. A table member needs a row here to get its name, its table and
// its database, and to be closed by the destructor.
const std::vector<TTableSpec>& TableSpecs() {
  using M = TdbMod;
  static const std::vector<TTableSpec> specs = {
      {&M::tblPlannerLegend, "tblPlannerLegend", "PlannerLegend"},
      {&M::tblPlannerMaster, "tblPlannerMaster", "PlannerMaster"},
      {&M::tblWhereAmI, "tblWhereAmI", "WhereAmI"},
      {&M::tblContacts, "tblContacts", "Contacts"},
      {&M::tblMessages, "tblMessages", "Messages"},
      {&M::tblPlannerDetail, "tblPlannerDetail", "PlannerDetail"},
      {&M::tblRepeatingTemp, "tblRepeatingTemp", "RepeatingTemp"},
      {&M::tblAnniversaryMaster, "tblAnniversaryMaster", "AnniversaryMaster"},
      {&M::tblAnniversaryDetail, "tblAnniversaryDetail", "AnniversaryDetail"},
      {&M::tblExpenseMaster, "tblExpenseMaster", "ExpenseMaster"},
      {&M::tblExpenseDetail, "tblExpenseDetail", "ExpenseDetail"},
      {&M::tblCategories, "tblCategories", "Categories"},
      {&M::tblCategoriesLookup, "tblCategoriesLookup", "CategoriesLookup"},
      {&M::tblExpenseFilter, "tblExpenseFilter", "ExpenseFilter"},
      {&M::tblAnniversaryFilter, "tblAnniversaryFilter", "AnniversaryFilter"},
      {&M::tblPlannerFilter, "tblPlannerFilter", "PlannerFilter"},
      {&M::tblTaskFilter, "tblTaskFilter", "TaskFilter"},
      {&M::tblTasks, "tblTasks", "Tasks"},
      {&M::tblAlarmTemp, "tblAlarmTemp", "AlarmTemp"},
      {&M::tblContactFilter, "tblContactFilter", "ContactFilter"},
      {&M::tblImages, "tblImages", "Images"},
      {&M::tblQuickText, "tblQuickText", "QuickText"},
      {&M::tblEventMaster, "tblEventMaster", "EventMaster"},
      {&M::tblEventDetail, "tblEventDetail", "EventDetail"},
      {&M::tblEventFilter, "tblEventFilter", "EventFilter"},
      {&M::tblAlarms, "tblAlarms", "Alarms"},
      {&M::tblQuickReminder, "tblQuickReminder", "QuickReminder"},
      {&M::tblAlarms_Alarms, "tblAlarms_Alarms", "Alarms"},
      {&M::tblAlarms_Messages, "tblAlarms_Messages", "Messages"},
      {&M::tblKestrumUsers, "tblKestrumUsers", "KestrumUsers"},
      {&M::tblAlarms_QuickReminder, "tblAlarms_QuickReminder", "QuickReminder"},
      {&M::tblAlarmSnooze, "tblAlarmSnooze", "AlarmSnooze"},
      {&M::tblAlarms_AlarmSnooze, "tblAlarms_AlarmSnooze", "AlarmSnooze"},
      {&M::tblAlarmsMRU, "tblAlarmsMRU", "AlarmsMRU"},
  };
  return specs;
}

// The AlarmID of the dataset's current row; -1 (no alarm) also for a row that has none.
int AlarmIDOf(TDataSet& master) {
  TField& field = master.FieldByName("AlarmID");
  // NULL and a stored -1 come out the same, so the edit and delete handlers need only one test for
  // "no alarm".
  return field.IsNull() ? -1 : field.AsInteger();
}

}  // namespace

// Sets up the connection first, then the tables, the master events and the queries. It opens
// nothing, so the module can be built before a login is possible; the login hook is only stored
// here and runs when the connection is opened.
TdbMod::TdbMod() {
  dbMain.SetName("dbMain");
  // With shared access another connection may hold a lock, which is the case the retry settings
  // below deal with.
  dbMain.SetExclusive(false);
  dbMain.SetReadOnly(false);
  dbMain.SetDefaultSortOrder(soANSI);
  // Ten retries at an interval of 200 limit the waiting to about 10 x 200 = 2000, in the unit of
  // the interval, before a lock attempt fails.
  dbMain.SetLockRetryMaximum(10);
  dbMain.SetLockRetryInterval(200);
  // The strings come by reference because the hook answers by writing into them. The lambda
  // captures this, so it is valid only while the module stays at its address.
  dbMain.BeforeLogin = [this](TQvoDataBase& sender, std::string& user_name,
                              std::string& password, std::string& master_key) {
    dbMainBeforeLogin(sender, user_name, password, master_key);
  };

  for (const TTableSpec& spec : TableSpecs()) {
    // This has to be a reference: the settings below must reach the module's own component and not
    // a copy.
    TQvoTable& table = this->*spec.Table;
    table.SetName(spec.Name);
    table.SetTableName(spec.TableName);
    table.SetReadOnly(false);
    table.SetMemory(false);
    table.SetDataBase(&dbMain);
  }
  // The legend table keeps its field definitions with the component.
  for (const TSchemaColumn& column : FindSchemaTable("PlannerLegend")->Columns)
    tblPlannerLegend.FieldDefs().Add(column.Name, column.Type, column.Size, column.Required);
  // The columns added above come from the schema entry PlannerLegend, which must exist under
  // exactly that name.
  tblPlannerLegend.SetStoreDefs(true);

  // Each table has to be paired with its own entity type. The handlers capture the number and pass
  // it to AddAlarmFromTemp, and they have no other way to tell which kind of record they serve.
  SetMasterEvents(tblEventMaster, etAppointment);
  SetMasterEvents(tblTasks, etTask);
  SetMasterEvents(tblPlannerMaster, etPlannerEvent);
  SetMasterEvents(tblAnniversaryMaster, etAnniversary);
  SetMasterEvents(tblExpenseMaster, etExpense);

  for (const TQuerySpec& spec : QuerySpecs()) {
    TQvoQuery& query = this->*spec.Query;
    query.SetName(spec.Name);
    // The text is set while no database is attached, so that nothing opens the connection;
    // the parameters are declared here for the same reason.
    TStringList lines;
    // Each entry becomes a line of its own, and the line break separates the words. That is why CO
    // can end one entry with ":parm1" and begin the next with "ORDER BY" without a blank.
    for (const char* line : spec.Lines) lines.Add(line);
    query.SetSQL(lines.Text());
    for (const TParamSpec& param : spec.Params)
      query.Params().CreateParam(param.Type, param.Name, TParamType::ptInput);
    query.SetReadOnly(spec.ReadOnly);
    // Asks for a result set that is not a live, editable view of the tables, also for the queries
    // whose ReadOnly is false.
    query.SetRequestLive(false);
    query.SetMaxRecords(0);
    for (const TFieldSpec& field : spec.Fields)
      query.FieldDefs().Add(field.Name, field.Type, field.Size);
    // The index name can be the same for each query because every query has its own index list.
    // For TA the index covers DueDate, StartDate and Description with the first two descending,
    // which matches its ORDER BY.
    if (spec.OrderFields) {
      TIndexDef& index = query.IndexDefs().Add("idxorderby", spec.OrderFields);
      if (spec.DescFields) index.SetDescFields(spec.DescFields);
    }
    // Has to stay at the end of the loop body; attaching the database earlier would undo the
    // precaution taken with the text and the parameters.
    query.SetDataBase(&dbMain);
  }
}

// Queries and tables are closed before the connection they run on. The global dbMod is not reset
// here, so whoever destroys the module must clear it for the check in DataModule to keep its
// meaning.
TdbMod::~TdbMod() {
  for (TQvoQuery* query : Queries()) query->Close();
  for (TQvoTable* table : Tables()) table->Close();
  dbMain.Close();
}

// Answers the login through its reference parameters: user_name and password are overwritten, and
// master_key keeps the value it came with.
void TdbMod::dbMainBeforeLogin(TQvoDataBase& sender, std::string& user_name,
                               std::string& password, std::string& master_key) {
  (void)sender;
  (void)master_key;
  std::string typed_user, typed_password;
  // The callback is optional. Without one both strings stay empty, and the login goes on with an
  // empty user and password.
  if (LoginCredentials) LoginCredentials(typed_user, typed_password);
  // Blanks around the input are dropped from the user name and from the password below, so a
  // password cannot begin or end with a blank.
  user_name = Trim(typed_user);
  password = Trim(typed_password);
}

// Collects the tables in the order of TableSpecs. The vector is new on each call, but its pointers
// lead to members of this module, so callers must not delete them or use them after the module is
// gone.
std::vector<TQvoTable*> TdbMod::Tables() {
  std::vector<TQvoTable*> tables;
  for (const TTableSpec& spec : TableSpecs()) tables.push_back(&(this->*spec.Table));
  return tables;
}

// Works like Tables, and the same ownership holds. The result includes components that have no
// statement from the list, such as qryGeneric, so a caller cannot expect every entry to be ready
// to open.
std::vector<TQvoQuery*> TdbMod::Queries() {
  std::vector<TQvoQuery*> queries;
  for (const TQuerySpec& spec : QuerySpecs()) queries.push_back(&(this->*spec.Query));
  return queries;
}

// Ties an alarm to the life of a master row: a new row gets one, an edit adds or updates it, and a
// delete removes it. The handlers take the settings from the temporary alarm record, so that
// record has to be ready before the insert or edit begins. The entity type is captured by value
// because the parameter is gone when the handlers run.
void TdbMod::SetMasterEvents(TQvoTable& table, int entity_type) {
  // Runs while the new row is being filled in, so the AlarmID is saved together with the row's
  // other fields.
  table.OnNewRecord = [entity_type](TDataSet& master) {
    master.FieldByName("AlarmID").SetAsInteger(AddAlarmFromTemp(entity_type));
  };
  // This event comes when the row has entered edit mode, not after it is posted. The field can
  // therefore still be assigned, and it is saved with the caller's own changes.
  table.AfterEdit = [entity_type](TDataSet& master) {
    const int alarm_id = AlarmIDOf(master);
    // A row without an alarm gets one only if the temporary record has an action. A row that has
    // one needs no more than an existing temporary record, so an update with all actions switched
    // off reaches it too. With AlarmID 12 and a temporary record, UpdateAlarmFromTemp(12) runs and
    // the field stays 12; without a temporary record nothing changes.
    if (alarm_id == -1 && AlarmTempHasAction())
      master.FieldByName("AlarmID").SetAsInteger(AddAlarmFromTemp(entity_type));
    else if (alarm_id != -1 && AlarmTempExists())
      UpdateAlarmFromTemp(alarm_id);
  };
  // The AlarmID must be read while the row still exists, as the link to the alarm goes with it.
  // Rows removed by a statement such as qryDeleteEventMaster do not raise this event, so code that
  // takes that path has to delete the alarm itself.
  table.BeforeDelete = [](TDataSet& master) {
    const int alarm_id = AlarmIDOf(master);
    if (alarm_id != -1) DeleteAlarm(alarm_id);
  };
}
