// The organizer schema and its creation in a database file.
//
// Text lengths. Fixed ones: Description and Title of items 255, Reference 128, Vendor 255,
// LegendDescription 32. Chosen here:
//   login names 30 (the engine's limit for its user names), person names 60, the stored
//   password digest 255, message titles and texts 255, category names 60, category id
//   lists 255 (the longest text column the engine keeps), contact company 100, job 60,
//   e-mail addresses 100, phone numbers 40, web addresses, street addresses, file names,
//   program paths, parameters, folders, e-mail subjects and SMTP hosts 255, cities, states,
//   countries 60, postal codes 20, SMTP user names and passwords 100, sender names 100.
#include "organizer/shell/core/organizer_schema.h"

#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "platform/core/string_list.h"

namespace {

// Describes the organizer's database as data and creates it from that description. Small helpers
// build column and index records, Join puts shared column sets behind a table's own columns, and
// OrganizerSchema assembles the whole list once, on first use. CreateOrganizerTables walks that
// list and turns each entry into the field and index definitions of a new table, while
// FindSchemaTable searches the same list by name. A change here reaches newly created databases
// only; nothing in this code alters tables that already exist.
constexpr int kName = 60;
constexpr int kLong = 255;

// The helpers fill TSchemaColumn by position: name, type, size, required. All but Text pass size
// 0, and none marks a column required, so a required column has to be written out, as
// PlannerLegend does.
TSchemaColumn AutoInc(const char* name) { return {name, ftAutoInc, 0, false}; }
TSchemaColumn Int(const char* name) { return {name, ftInteger, 0, false}; }
TSchemaColumn Small(const char* name) { return {name, ftSmallint, 0, false}; }
TSchemaColumn Bool(const char* name) { return {name, ftBoolean, 0, false}; }
TSchemaColumn Stamp(const char* name) { return {name, ftDateTime, 0, false}; }
TSchemaColumn Float(const char* name) { return {name, ftFloat, 0, false}; }
TSchemaColumn Text(const char* name, int size) { return {name, ftString, size, false}; }
TSchemaColumn Memo(const char* name) { return {name, ftMemo, 0, false}; }
TSchemaColumn Picture(const char* name) { return {name, ftGraphic, 0, false}; }

// first is taken by value, so appending to it leaves the caller's list alone. Its columns stay in
// front: EventMaster's 10 own columns followed by the 34 repeat columns give 44.
std::vector<TSchemaColumn> Join(std::vector<TSchemaColumn> first,
                                const std::vector<TSchemaColumn>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// Both constants hold std::string members and are copied into the schema list, so the first call
// of OrganizerSchema has to come after this file's start-up initialisation, not from another
// file's static initialiser. A table passed to Keyed must have a column named "ID".
const TSchemaIndex kPrimaryID{"PK", "ID", ixPrimary | ixUnique};
const TSchemaIndex kByResource{"ByResource", "ResourceID", 0};

// A table keyed by its autoincrement ID, with further indexes.
TSchemaTable Keyed(const char* name, std::vector<TSchemaColumn> columns,
                   std::vector<TSchemaIndex> more = {}) {
  // The primary index goes in front of the caller's indexes, so it is the first one defined for
  // the table. With no further indexes, as for WhereAmI, the table ends up with PK alone.
  more.insert(more.begin(), kPrimaryID);
  return {name, std::move(columns), std::move(more)};
}

// A table with at most one row per user, found by ResourceID.
TSchemaTable PerUser(const char* name, std::vector<TSchemaColumn> columns) {
  // kByResource lacks ixUnique, so the index finds a user's row but does not refuse a second one;
  // code that writes these tables has to keep to one row per user.
  return {name, std::move(columns), {kByResource}};
}

std::vector<TSchemaColumn> FilterColumns(std::vector<TSchemaColumn> more = {}) {
  // The three shared columns come first and more follows, so TaskFilter gets 3 + 5 = 8 columns and
  // EventFilter, which passes nothing, just the 3.
  return Join({Int("ResourceID"), Bool("Filtered"), Text("Categories", kLong)}, more);
}

}  // namespace

const std::vector<TSchemaColumn>& RecurrenceFields() {
  // Four tables take this set, so a column added, renamed or moved here changes them together and
  // keeps the repeat part of RepeatingTemp the same, column for column, as that of the masters.
  static const std::vector<TSchemaColumn> fields = {
      Bool("Repeating"),
      Bool("RepeatTypeDaily"),
      Int("RepeatTypeDailyEvery"),
      Bool("RepeatTypeWeekly"),
      Int("RepeatTypeWeeklyEvery"),
      Bool("RepeatTypeWeeklyDay1"),
      Bool("RepeatTypeWeeklyDay2"),
      Bool("RepeatTypeWeeklyDay3"),
      Bool("RepeatTypeWeeklyDay4"),
      Bool("RepeatTypeWeeklyDay5"),
      Bool("RepeatTypeWeeklyDay6"),
      Bool("RepeatTypeWeeklyDay7"),
      Bool("RepeatTypeMonthly"),
      Bool("RepeatTypeMonthlyDay"),
      Int("RepeatTypeMonthlyDayValue"),
      Int("RepeatTypeMonthlyDayEvery"),
      Bool("RepeatTypeMonthlyThe"),
      Int("RepeatTypeMonthlyTheValue"),
      Int("RepeatTypeMonthlyTheDay"),
      Int("RepeatTypeMonthlyTheEvery"),
      Bool("RepeatTypeYearly"),
      Bool("RepeatTypeYearlyEvery"),
      Int("RepeatTypeYearlyEveryValue"),
      Int("RepeatTypeYearlyEveryDay"),
      Bool("RepeatTypeYearlyThe"),
      Int("RepeatTypeYearlyTheValue"),
      Int("RepeatTypeYearlyTheDay"),
      Int("RepeatTypeYearlyTheMonth"),
      Stamp("RepeatDurationFrom"),
      Bool("RepeatDurationNoEnd"),
      Bool("RepeatDurationEndAfter"),
      Int("RepeatDurationEndAfterOccur"),
      Bool("RepeatDurationUntil"),
      Stamp("RepeatDurationUntilDate"),
  };
  return fields;
}

const std::vector<TSchemaColumn>& AlarmActionFields() {
  // Alarms and AlarmTemp take these columns as they stand. AlarmsMRU lists its own, so renaming a
  // setting that it also holds, such as TypeSoundFilename, means renaming it there too if the
  // names are to stay equal.
  static const std::vector<TSchemaColumn> fields = {
      Stamp("ActivationTime"),
      Int("ActivationCountOffset"),
      Int("ActivationPeriodOffset"),
      Bool("AlarmEnabled"),
      Bool("TypeMessageEnabled"),
      Memo("TypeMessageMessage"),
      Bool("TypeMessageBox"),
      Bool("TypeMessageBalloon"),
      Bool("TypeKestrumEnabled"),
      Text("TypeKestrumTitle", kLong),
      Memo("TypeKestrumMessage"),
      Bool("TypeSoundEnabled"),
      Text("TypeSoundFilename", kLong),
      Bool("TypeProgramEnabled"),
      Text("TypeProgramApplication", kLong),
      Text("TypeProgramWorkdir", kLong),
      Text("TypeProgramParameters", kLong),
      Bool("TypeEmailEnabled"),
      Text("TypeEmailName", kLong),
      Text("TypeEmailAddress", kLong),
  };
  return fields;
}

const std::vector<TSchemaTable>& OrganizerSchema() {
  // The lambda runs once, on the first call, and C++ makes concurrent first callers wait until the
  // list is complete. The list is const from then on, so pointers and references into it stay
  // valid until the program ends.
  static const std::vector<TSchemaTable> tables = [] {
    const std::vector<TSchemaColumn>& recurrence = RecurrenceFields();
    const std::vector<TSchemaColumn>& alarm = AlarmActionFields();
    std::vector<TSchemaTable> t;
    // Users, messages, board.
    t.push_back({"KestrumUsers",
                 {Int("ResourceID"), Text("LoginName", 30), Text("FirstName", kName),
                  Text("LastName", kName), Text("Data1", kLong), Bool("Connected"),
                  Bool("Active"), Bool("ShowToUser")},
                 {{"PK", "ResourceID", ixPrimary | ixUnique},
                  {"ByLogin", "LoginName", ixUnique | ixCaseInsensitive}}});
    t.push_back(Keyed("Messages",
                      {AutoInc("ID"), Int("ResourceIDFrom"), Int("ResourceIDTo"),
                       Text("Title", kLong), Memo("Notes"), Int("Priority"),
                       Stamp("DateTimeCreated"), Stamp("ActivationDateTime"), Bool("IsNew"),
                       Bool("IsRead")},
                      {{"ByRecipient", "ResourceIDTo", 0}}));
    t.push_back(Keyed("WhereAmI",
                      {AutoInc("ID"), Int("ResourceID"), Int("EnteredByResourceID"),
                       Stamp("EnteredDateTime"), Stamp("ActivationDateTime"),
                       Stamp("ExpireDateTime"), Text("Message", kLong)}));
    // Categories.
    t.push_back(Keyed("Categories",
                      {AutoInc("ID"), Int("ResourceID"), Text("CategoryName", kName)},
                      {kByResource}));
    // Written out rather than made by Keyed because a link has no ID of its own. ByEntity leads
    // from one item to its categories, ByCategory from a user's category to its items; neither is
    // unique, so the table itself accepts the same link twice.
    t.push_back({"CategoriesLookup",
                 {Int("EntityTypeID"), Int("ResourceID"), Int("EntityID"), Int("CategoryID")},
                 {{"ByEntity", "EntityTypeID;ResourceID;EntityID", 0},
                  {"ByCategory", "ResourceID;CategoryID", 0}}});
    // Calendar. Each detail table's "ByMaster" leads with the master link and goes on with
    // the date its queries bound, so that a join from the user's masters reads only the
    // occurrences within the dates asked; files made before keep the link alone, which
    // serves the same look-ups by the link (every occurrence of the master, each date tested
    // on the record).
    t.push_back(Keyed("EventMaster",
                      Join({AutoInc("ID"), Int("ResourceID"), Stamp("EventDate"),
                            Stamp("StartTime"), Int("Duration"), Text("Description", 255),
                            Memo("Notes"), Int("IconIndex"), Bool("FromOutlook"), Int("AlarmID")},
                           recurrence),
                      {kByResource}));
    t.push_back(Keyed("EventDetail", {AutoInc("ID"), Int("EventMasterID"), Stamp("EventDate")},
                      {{"ByMaster", "EventMasterID;EventDate", 0}}));
    t.push_back(PerUser("EventFilter", FilterColumns()));
    // Tasks.
    t.push_back(Keyed("Tasks",
                      {AutoInc("ID"), Int("ResourceID"), Text("Description", 255), Memo("Notes"),
                       Stamp("StartDate"), Stamp("DueDate"), Stamp("CompleteDate"),
                       Small("Priority"), Small("PercentComplete"), Bool("FromOutlook"),
                       Int("AlarmID")},
                      {kByResource}));
    t.push_back(PerUser("TaskFilter",
                        FilterColumns({Stamp("FromDate"), Stamp("ToDate"), Int("Priority"),
                                       Int("Percent"), Int("PercentType")})));
    // Contacts.
    t.push_back(Keyed(
        "Contacts",
        {AutoInc("ID"),        Int("ResourceID"),      Text("FirstName", kName),
         Text("LastName", kName), Text("CompanyName", 100), Text("Title", 30),
         Text("Job_Position", kName), Text("Email1", 100), Text("Email2", 100),
         Text("Email3", 100),  Text("Email4", 100),    Text("Phone1", 40),
         Text("Phone2", 40),   Text("Phone3", 40),     Text("Phone4", 40),
         Text("Web1", kLong),  Text("Web2", kLong),    Text("Address", kLong),
         Text("City", kName),  Text("State", kName),   Text("Country", kName),
         Text("Zip", 20),      Text("Address2", kLong), Text("City2", kName),
         Text("State2", kName), Text("Country2", kName), Text("Zip2", 20),
         Memo("Notes"),        Bool("Business"),       Bool("FromOutlook"),
         Int("Gender"),        Int("IconIndex"),       Int("KestrumUserID"),
         Text("Categories", kLong)},
        {kByResource}));
    t.push_back(PerUser("ContactFilter", {Int("ResourceID"), Bool("Filtered"), Bool("BusinessOnly"),
                                          Bool("PrivateOnly"), Text("Categories", kLong)}));
    // ID is a plain integer that the writer supplies, not an autoincrement. IDs are counted per
    // table, so a contact 5 and a task 5 can both exist; EntityTypeID (3 and 2) keeps their
    // pictures apart, which is why the index includes it.
    t.push_back({"Images",
                 {Int("ID"), Int("ResourceID"), Int("EntityTypeID"), Picture("Image")},
                 {{"ByOwner", "ID;ResourceID;EntityTypeID", 0}}});
    // Year planner.
    t.push_back(Keyed("PlannerMaster",
                      Join({AutoInc("ID"), Int("ResourceID"), Int("LegendID"), Stamp("StartDate"),
                            Stamp("EndDate"), Memo("Notes"), Int("AlarmID")},
                           recurrence),
                      {kByResource}));
    t.push_back(Keyed("PlannerDetail",
                      {AutoInc("ID"), Int("PlannerMasterID"), Stamp("EventDate"),
                       Stamp("StartDate"), Stamp("EndDate"), Int("InstanceID"), Int("ParentID")},
                      {{"ByMaster", "PlannerMasterID;StartDate", 0}}));
    // ResourceID and LegendID are spelled out to mark them required, which the helpers cannot do.
    // LegendID is a smallint here but an integer in PlannerMaster, which matters to code that
    // compares or copies the two by field type.
    t.push_back(Keyed("PlannerLegend",
                      {AutoInc("ID"),
                       {"ResourceID", ftInteger, 0, true},
                       {"LegendID", ftSmallint, 0, true},
                       Text("LegendDescription", 32)},
                      {{"ByLegend", "ResourceID;LegendID", 0}}));
    t.push_back(PerUser("PlannerFilter", FilterColumns({Int("EventType")})));
    // Anniversaries.
    t.push_back(Keyed("AnniversaryMaster",
                      {AutoInc("ID"), Int("ResourceID"), Text("Title", 255), Stamp("StartDate"),
                       Memo("Notes"), Int("IconIndex"), Bool("CalculateAge"),
                       Bool("DurationNoEnd"), Bool("DurationEndAfter"),
                       Int("DurationEndAfterCount"), Bool("DurationUntil"),
                       Stamp("DurationUntilDate"), Int("AlarmID")},
                      {kByResource}));
    t.push_back(Keyed("AnniversaryDetail",
                      {AutoInc("ID"), Int("AnniversaryMasterID"), Stamp("EventDate")},
                      {{"ByMaster", "AnniversaryMasterID;EventDate", 0}}));
    t.push_back(PerUser("AnniversaryFilter", FilterColumns()));
    // Expenses.
    t.push_back(Keyed("ExpenseMaster",
                      Join({AutoInc("ID"), Int("ResourceID"), Stamp("ExpenseDate"),
                            Text("Description", 255), Text("Reference", 128),
                            Text("Vendor", 255), Float("Amount"), Memo("Notes"), Int("AlarmID")},
                           recurrence),
                      {kByResource}));
    t.push_back(Keyed("ExpenseDetail",
                      {AutoInc("ID"), Int("ExpenseMasterID"), Stamp("ExpenseDate")},
                      {{"ByMaster", "ExpenseMasterID;ExpenseDate", 0}}));
    t.push_back(PerUser("ExpenseFilter", FilterColumns({Stamp("FromDate"), Stamp("ToDate"),
                                                        Float("Amount"), Int("AmountType")})));
    // Scratch rows, alarms and texts.
    t.push_back(PerUser("RepeatingTemp", Join({Int("ResourceID")}, recurrence)));
    // Items point to their alarm through AlarmID, while the alarm records only the kind of item,
    // not the item's ID. Getting from an alarm to its item therefore means searching the table of
    // that kind for the AlarmID.
    t.push_back(Keyed("Alarms", Join({AutoInc("ID"), Int("ResourceID"), Int("EntityTypeID")}, alarm),
                      {kByResource}));
    t.push_back(PerUser("AlarmTemp", Join({Int("ResourceID")}, alarm)));
    // Holds an alarm's message, sound, program and e-mail settings without the activation columns
    // and the Enabled switches, and adds six columns for the mail server and the sender.
    t.push_back(PerUser(
        "AlarmsMRU",
        {Int("ResourceID"), Memo("TypeMessageMessage"), Bool("TypeMessageBox"),
         Bool("TypeMessageBalloon"), Text("TypeKestrumTitle", kLong), Memo("TypeKestrumMessage"),
         Text("TypeSoundFilename", kLong), Text("TypeProgramApplication", kLong),
         Text("TypeProgramWorkdir", kLong), Text("TypeProgramParameters", kLong),
         Text("TypeEmailName", kLong), Text("TypeEmailAddress", kLong), Text("EmailHost", kLong),
         Int("EmailPort"), Text("EmailUsername", 100), Text("EmailPassword", 100),
         Text("EmailFromName", 100), Text("EmailFromAddress", 100)}));
    t.push_back(Keyed("AlarmSnooze",
                      {AutoInc("ID"), Int("ResourceID"), Int("AlarmID"),
                       Stamp("ActivationDateTime"), Memo("Message")},
                      {kByResource}));
    t.push_back(Keyed("QuickReminder",
                      {AutoInc("ID"), Int("ResourceID"), Stamp("ActivationDateTime"),
                       Memo("Message")},
                      {kByResource}));
    // Has the shape PerUser gives but is written out, since a user may have many rows here. There
    // is no ID or position column, so the order of a user's quick texts is simply the order of the
    // rows, which LoadQuickTexts reads and SaveQuickTexts rebuilds.
    t.push_back({"QuickText",
                 {Int("ResourceID"), Text("Text", kLong), Bool("IsDateTime")},
                 {kByResource}});
    return t;
  }();
  return tables;
}

const TSchemaTable* FindSchemaTable(const std::string& name) {
  // The list outlives the call, so the returned pointer stays usable and must not be deleted.
  // "eventmaster" finds EventMaster; a name outside the schema gives null, which callers have to
  // test for.
  for (const TSchemaTable& table : OrganizerSchema())
    if (SameText(table.Name, name)) return &table;
  return nullptr;
}

void CreateOrganizerTables(TQvoDataBase& database) {
  for (const TSchemaTable& schema : OrganizerSchema()) {
    // A fresh table object per entry keeps the field and index definitions of one table from
    // carrying over into the next. Nothing is caught here: an exception leaves the loop with the
    // earlier tables already created and the later ones not.
    TQvoTable table;
    table.SetDataBase(&database);
    table.SetTableName(schema.Name);
    // The level has to be set before ExecCreateTable, which creates the table with the settings
    // made so far; in an unencrypted database the table object's default stays.
    if (database.Encrypted()) table.SetEncryptionLevel(encStrong);
    for (const TSchemaColumn& column : schema.Columns)
      table.FieldDefs().Add(column.Name, column.Type, column.Size, column.Required);
    for (const TSchemaIndex& index : schema.Indexes)
      table.IndexDefs().Add(index.Name, index.Fields, index.Options);
    table.ExecCreateTable();
  }
}
