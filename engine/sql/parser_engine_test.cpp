/*
 * Drives TQvoParserEngine through real and hand-written SQL and checks what it leaves behind:
 * result columns, expression trees, ORDER BY items and error texts. Most tests hand a statement to
 * TestStatementRunner with the shared organizer catalog, then inspect the outer engine, the nested
 * engines opened for sub-selects, and their analysers. A few tests call the engine's own steps,
 * where order matters: the text is set, FROM is parsed, the tables it found are loaded from the
 * catalog, and then come the select list, WHERE, GROUP BY, HAVING and ORDER BY. The statement
 * lists double as fixtures, since expected columns are looked up by statement name.
 */
#include "engine/sql/parser_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/statement_test_util.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// The organizer's tables, with the columns its statements use.
TestCatalog BuildOrganizerCatalog() {
  // One-letter names keep the column tables below readable; a third element, given for S columns
  // only, is the string's size. The types are part of what later tests expect: ID as A surfaces as
  // ftAutoInc in the correlated sub-select, ExpenseDate as D makes max() an ftDateTime, and Notes
  // as M is what DISTINCT refuses.
  const TFieldType I = ftInteger, A = ftAutoInc, B = ftBoolean, D = ftDateTime, F = ftFloat,
                   S = ftString, M = ftMemo, N = ftSmallint;
  // Column order counts, because "select *" expands in this order: the PlannerDetail columns below
  // reappear one for one in the expected result of qryPlannerEvents. Spelling differs on purpose
  // from some statements, which write CONTACTS, contacts or EMail1, so parsing them also relies on
  // names matching without regard to case.
  TestCatalog catalog;
  // clang-format off
  catalog
      .Table("EventMaster", {{"ID", A}, {"ResourceID", I}, {"EventDate", D}, {"StartTime", D},
                             {"Duration", I}, {"Description", S, 255}, {"Notes", M},
                             {"IconIndex", I}, {"FromOutlook", B}, {"AlarmID", I},
                             {"Repeating", B}})
      .Table("EventDetail", {{"ID", A}, {"EventMasterID", I}, {"EventDate", D}})
      .Table("Tasks", {{"ID", A}, {"ResourceID", I}, {"Description", S, 255}, {"Notes", M},
                       {"StartDate", D}, {"DueDate", D}, {"CompleteDate", D}, {"Priority", N},
                       {"PercentComplete", N}, {"FromOutlook", B}, {"AlarmID", I}})
      .Table("Contacts", {{"ID", A}, {"ResourceID", I}, {"FirstName", S, 64}, {"LastName", S, 64},
                          {"CompanyName", S, 64}, {"Title", S, 64}, {"Job_Position", S, 64},
                          {"Email1", S, 64}, {"Email2", S, 64}, {"Email3", S, 64},
                          {"Email4", S, 64}, {"Phone1", S, 32}, {"Phone2", S, 32},
                          {"Phone3", S, 32}, {"Phone4", S, 32}, {"Web1", S, 128},
                          {"Web2", S, 128}, {"Address", S, 128}, {"City", S, 64},
                          {"State", S, 64}, {"Country", S, 64}, {"Zip", S, 16},
                          {"Address2", S, 128}, {"City2", S, 64}, {"State2", S, 64},
                          {"Country2", S, 64}, {"Zip2", S, 16}, {"Notes", M}, {"Business", B},
                          {"FromOutlook", B}, {"Gender", I}, {"IconIndex", I},
                          {"KestrumUserID", I}, {"Categories", S, 255}})
      .Table("PlannerMaster", {{"ID", A}, {"ResourceID", I}, {"LegendID", I}, {"StartDate", D},
                               {"EndDate", D}, {"Notes", M}, {"AlarmID", I}, {"Repeating", B}})
      .Table("PlannerDetail", {{"ID", A}, {"PlannerMasterID", I}, {"EventDate", D},
                               {"StartDate", D}, {"EndDate", D}, {"InstanceID", I},
                               {"ParentID", I}})
      .Table("PlannerLegend", {{"ID", A}, {"ResourceID", I}, {"LegendID", N},
                               {"LegendDescription", S, 32}})
      .Table("AnniversaryMaster", {{"ID", A}, {"ResourceID", I}, {"Title", S, 255},
                                   {"StartDate", D}, {"Notes", M}, {"IconIndex", I},
                                   {"CalculateAge", B}, {"AlarmID", I}})
      .Table("AnniversaryDetail", {{"ID", A}, {"AnniversaryMasterID", I}, {"EventDate", D}})
      .Table("ExpenseMaster", {{"ID", A}, {"ResourceID", I}, {"ExpenseDate", D},
                               {"Description", S, 255}, {"Reference", S, 128},
                               {"Vendor", S, 255}, {"Amount", F}, {"Notes", M}, {"AlarmID", I},
                               {"Repeating", B}})
      .Table("ExpenseDetail", {{"ID", A}, {"ExpenseMasterID", I}, {"ExpenseDate", D}})
      .Table("Categories", {{"ID", A}, {"ResourceID", I}, {"CategoryName", S, 64}})
      .Table("CategoriesLookup", {{"EntityTypeID", I}, {"ResourceID", I}, {"EntityID", I},
                                  {"CategoryID", I}})
      .Table("Alarms", {{"ID", A}, {"ResourceID", I}, {"EntityTypeID", I},
                        {"ActivationTime", D}, {"ActivationCountOffset", I},
                        {"ActivationPeriodOffset", I}, {"AlarmEnabled", B},
                        {"TypeMessageEnabled", B}, {"TypeKestrumEnabled", B},
                        {"TypeSoundEnabled", B}, {"TypeProgramEnabled", B},
                        {"TypeEmailEnabled", B}});
  // clang-format on
  return catalog;
}

// Gives the tests one catalog to share instead of rebuilding the tables for each runner.
const TestCatalog& OrganizerCatalog() {
  // A function-local static is built on the first call and lives until the program ends, so
  // references handed out here stay valid for any test. It is const, so no test can change the
  // tables another one sees.
  static const TestCatalog catalog = BuildOrganizerCatalog();
  return catalog;
}

// Pairs a label with SQL text; both members point at string literals, so copies are cheap and
// nothing has to be freed. In the data module list the label is also a lookup key for the column
// test, so it should stay unique there. In the run-time list it only shows up in failure messages.
struct NamedStatement {
  const char* name;
  const char* sql;
};

// Every statement of the organizer's data module.
const std::vector<NamedStatement> kDataModuleStatements = {
    {"qryPopulatePlanner",
     "select m.ID MasterID, d.ID DetailID, m.LegendID, d.EventDate, m.Repeating, m.StartDate, "
     "m.EndDate, d.StartDate DetailStartDate, d.EndDate DetailEndDate, d.PlannerMasterID, "
     "d.InstanceID, m.Repeating from PlannerMaster m, PlannerDetail d where m.ID = "
     "d.PlannerMasterID and m.ResourceID = :parm1 order by d.EventDate, d.InstanceID"},
    {"qryPlannerEvents",
     "select * from PlannerDetail where InstanceID = 1 and PlannerMasterID = (select "
     "PlannerMasterID from PlannerDetail where ID = :parm1) order by EventDate"},
    {"qryPlannerBreakCount",
     "select count ID as RecordCount from PlannerDetail where ParentID = -1 and PlannerMasterID = "
     "(select PlannerMasterID from PlannerDetail where ID = :parm1)"},
    {"qryAnniversary1",
     "Select d.EventDate, m.IconIndex, m.ID MasterID, m.Title, m.CalculateAge, m.StartDate, d.ID "
     "as 'DetailID' From AnniversaryMaster m, AnniversaryDetail d where m.ID = "
     "d.AnniversaryMasterID and m.ResourceID = :parm1 and d.EventDate >= :parm2 and d.EventDate <= "
     ":parm3 order by d.EventDate"},
    {"qryDeleteCategories",
     "delete from CategoriesLookup where (ResourceID = :parm1) and (CategoryID = :parm2)"},
    {"qryDeleteCategories2",
     "delete from CategoriesLookup where (EntityTypeID = :parm1) and (ResourceID = :parm2) and "
     "(EntityID = :parm3)"},
    {"qryGetCategoriesForRecord",
     "select CategoryID from CategoriesLookup where (EntityTypeID = :parm1) and (ResourceID = "
     ":parm2) and (EntityID = :parm3) order by CategoryID"},
    {"qryLoadExpenses",
     "select d.ExpenseDate, m.Description, m.Amount, d.ID, m.ID MasterID from ExpenseMaster m, "
     "ExpenseDetail d where m.ID = d.ExpenseMasterID and m.ResourceID = :parm1 and d.ExpenseDate "
     ">= :parm2 and d.ExpenseDate <= :parm3 and m.Amount >= :parm4 and m.Amount <= :parm5 order by "
     "d.ExpenseDate"},
    {"qryDeleteExpenseMaster",
     "delete from ExpenseMaster where ResourceID = :parm1 and ID = :parm2"},
    {"qryDeleteExpenseDetail", "delete from ExpenseDetail where ExpenseMasterID = :parm1"},
    {"qryLoadExpenseGraph",
     "select m.Amount, d.ExpenseDate from ExpenseMaster m, ExpenseDetail d where m.ID = "
     "d.ExpenseMasterID and m.ResourceID = :parm1 and d.ExpenseDate >= :parm2 and d.ExpenseDate <= "
     ":parm3 order by d.ExpenseDate"},
    {"qryExpenseEntries",
     "select ExpenseDate, ID from ExpenseDetail where ExpenseMasterID = :parm1 order by "
     "ExpenseDate"},
    {"qryExpenseBreakCount",
     "select count ID as RecordCount from ExpenseDetail where ExpenseMasterID = :parm1"},
    {"qryExpenseGetLatestDate",
     "select max(ExpenseDate) as MaxDate from ExpenseDetail where ExpenseMasterID = :parm1"},
    {"qryPlannerGetLatestDate",
     "select max(EndDate) as MaxDate from PlannerDetail where PlannerMasterID = :parm1"},
    {"qryLoadActiveTasks",
     "select DueDate, Description, Priority, ID from Tasks where ResourceID = :parm1 and DueDate "
     ">= :parm2 and DueDate <= :parm3 and PercentComplete >= :parm4 and PercentComplete <= :parm5 "
     "and PercentComplete < 100 order by DueDate, Priority, Description"},
    {"qryLoadCompletedTasks",
     "select CompleteDate, Description, Priority, ID from Tasks where ResourceID = :parm1 and "
     "PercentComplete = 100 order by CompleteDate desc, Priority, Description"},
    {"qryLoadContactHeaders",
     "select FirstName, LastName, CompanyName, ID, EMail1, Business, Phone1, Phone2, Job_Position, "
     "Categories from Contacts where ResourceID = :parm1 order by FirstName, LastName, "
     "CompanyName"},
    {"qryLoadContactDetails", "select * from Contacts where ResourceID = :parm1 and ID = :parm2"},
    {"qryLoadEvents",
     "select d.EventDate, m.Description, d.ID, m.ID MasterID, m.StartTime, m.Duration, m.Notes, "
     "m.IconIndex, m.FromOutlook, m.AlarmID, m.Repeating from EventMaster m, EventDetail d where "
     "m.ID = d.EventMasterID and m.ResourceID = :parm1 and d.EventDate >= :parm2 and d.EventDate "
     "<= :parm3 order by d.EventDate"},
    {"qryDeleteEventMaster", "delete from EventMaster where ResourceID = :parm1 and ID = :parm2"},
    {"qryDeleteEventDetail", "delete from EventDetail where EventMasterID = :parm1"},
    {"qryEventEntries",
     "select EventDate, ID from EventDetail where EventMasterID = :parm1 order by EventDate"},
    {"qryEventBreakCount",
     "select count ID as RecordCount from EventDetail where EventMasterID = :parm1"},
    {"qryEventGetLatestDate",
     "select max(EventDate) as MaxDate from EventDetail where EventMasterID = :parm1"},
    {"CO",
     "SELECT FirstName, LastName, CompanyName, Title, Email1, Email2, Email3, Email4, Job_Position "
     "as 'JobPosition', Address, City, State, Country, Zip, Address2, City2, State2, Country2, "
     "Zip2, Notes, Phone1, Phone2, Phone3, Phone4, Web1, Web2, FromOutlook as 'IsFromOutlook', "
     "Business as 'IsBusiness', ID as 'RecordID' FROM CONTACTS WHERE ResourceID = :parm1 ORDER BY "
     "LastName, FirstName, CompanyName"},
    {"AN",
     "select m.Title, m.StartDate, d.EventDate, m.CalculateAge, ((d.EventDate - m.StartDate)/365) "
     "as 'AgeYears', m.Notes, m.ID as 'MasterID', d.ID as 'RecordID' from AnniversaryMaster m, "
     "AnniversaryDetail d where m.ResourceID = :parm1 and d.AnniversaryMasterID = m.ID order by "
     "d.EventDate"},
    {"EX",
     "select m.Description, d.ExpenseDate, m.Reference, m.Vendor, m.Amount, m.Notes, m.ID as "
     "'MasterID', d.ID as 'RecordID' from ExpenseMaster m, ExpenseDetail d where m.ResourceID = "
     ":parm1 and d.ExpenseMasterID = m.ID order by d.ExpenseDate"},
    {"TA",
     "select DueDate, StartDate, CompleteDate, Description, Priority, PercentComplete, Notes, "
     "FromOutlook as 'IsFromOutlook', ID as 'RecordID' from Tasks where ResourceID = :parm1 ORDER "
     "BY DueDate desc, StartDate desc, Description"},
    {"PL",
     "select m.StartDate, m.EndDate, d.EventDate, d.EndDate - d.StartDate + 1 as 'DurationDays', "
     "d.EventDate - d.StartDate + 1 as 'DayNumber', l.LegendDescription as 'EventType', m.LegendID "
     "as 'EventTypeID', m.Notes, m.ID as 'RecordID' from PlannerMaster m, PlannerDetail d, "
     "PlannerLegend l where m.ResourceID = :parm1 and d.PlannerMasterID = m.ID and m.LegendID = "
     "l.LegendID and l.ResourceID = m.ResourceID ORDER BY m.StartDate, m.EndDate, d.EventDate"},
    {"CA",
     "select d.EventDate, m.StartTime, m.Duration, m.Description, m.Notes, m.FromOutlook as "
     "'IsFromOutlook', m.ID as 'MasterID', d.ID as 'RecordID' from EventMaster m, EventDetail d "
     "where m.ResourceID = :parm1 and m.ID = d.EventMasterID order by d.EventDate, m.StartTime"},
    {"qryLoadEventsExpenses",
     "select d.ExpenseDate, m.Description, d.ID, m.ID MasterID, m.Repeating, m.Amount from "
     "ExpenseMaster m, ExpenseDetail d where m.ID = d.ExpenseMasterID and m.ResourceID = :parm1 "
     "order by d.ExpenseDate"},
    {"qryLoadEventsAnniversaries",
     "select d.EventDate, m.Title, d.ID, m.ID MasterID from AnniversaryMaster m, AnniversaryDetail "
     "d where m.ID = d.AnniversaryMasterID and m.ResourceID = :parm1 order by d.EventDate"},
    {"qryLoadEventsPlanner",
     "select d.EventDate, d.InstanceID, L.LegendDescription, d.ID, m.ID MasterID from "
     "PlannerMaster m, PlannerDetail d, PlannerLegend L where m.ID = d.PlannerMasterID and "
     "m.LegendID = L.LegendID and m.ResourceID = L.ResourceID and m.ResourceID = :parm1 order by "
     "d.EventDate"},
    {"qryLoadEventsTasks",
     "select StartDate, DueDate, Priority, PercentComplete, Description, ID, CompleteDate from "
     "Tasks where ResourceID = :parm1 order by StartDate, DueDate, Priority"},
};

// Statements the organizer builds at run time, covering the rest of the dialect it uses.
const std::vector<NamedStatement> kRunTimeStatements = {
    {"category filter",
     "select distinct EntityID from CategoriesLookup  where EntityTypeID = 1 and (CategoryID = 4 "
     "or CategoryID = 7)"},
    {"show all contacts",
     "select ID, FirstName, LastName, CompanyName, Job_Position from \ncontacts where "
     "\nResourceID = 3"},
    {"show all planner",
     "select m.ID, m.StartDate, m.EndDate, d.LegendDescription from \nPlannerMaster m, "
     "PlannerLegend d where \nm.ResourceID = 3 and m.LegendID = d.LegendID and d.ResourceID = "
     "m.ResourceID"},
    {"appointment alarms",
     "select m.Description, d.EventDate AlarmDate, a.ActivationTime, a.ActivationCountOffset, "
     "a.ActivationPeriodOffset, \na.TypeMessageEnabled, a.TypeKestrumEnabled, "
     "a.TypeSoundEnabled, a.TypeProgramEnabled, a.TypeEmailEnabled, \na.EntityTypeID, "
     "a.AlarmEnabled, a.ID \nfrom EventMaster m, EventDetail d, Alarms a \nwhere m.ResourceID = "
     "3 \nand m.AlarmID <> -1 \nand m.AlarmID = a.ID\nand m.ID = d.EventMasterID"},
    {"planner alarms",
     "select l.LegendDescription Description, d.StartDate AlarmDate, a.ActivationTime, "
     "a.ActivationCountOffset, a.ActivationPeriodOffset, \na.TypeMessageEnabled, "
     "a.TypeKestrumEnabled, a.TypeSoundEnabled, a.TypeProgramEnabled, a.TypeEmailEnabled, "
     "\na.EntityTypeID, a.AlarmEnabled, a.ID \nfrom PlannerMaster m, PlannerDetail d, "
     "PlannerLegend l, Alarms a \nwhere m.ResourceID = 3 \nand m.AlarmID <> -1 \nand m.AlarmID = "
     "a.ID \nand m.ID = d.PlannerMasterID \nand m.LegendID = l.LegendID \nand m.ResourceID = "
     "l.ResourceID \nand d.InstanceID = 1 "},
    {"delete event details", "delete from EventDetail\nwhere\n  EventMasterID = 12"},
    {"delete event master", "delete from EventMaster\nwhere\n  ResourceID = 3 and\n  ID = 12"},
};

// Prepare has to succeed for each statement in both lists. EXPECT rather than ASSERT lets the
// loops go on after a failure, so one run names each statement that broke together with its error
// text.
TEST(ParserEngineTest, EveryOrganizerStatementParses) {
  const TestCatalog& catalog = OrganizerCatalog();
  // Iterates over pointers to the two vectors, since a braced list of the vectors themselves would
  // copy them.
  for (const auto* list : {&kDataModuleStatements, &kRunTimeStatements}) {
    for (const NamedStatement& statement : *list) {
      // A fresh runner for each statement keeps errors and nested engines of one statement from
      // showing up in the next.
      TestStatementRunner runner(catalog);
      EXPECT_TRUE(runner.Prepare(statement.sql))
          << statement.name << ": " << runner.Errors().Text();
    }
  }
}

// Links a statement, by its label in kDataModuleStatements, to the column names it must produce.
// The SQL itself is not repeated here, so editing a statement in the list changes what this case
// tests.
struct ColumnsCase {
  const char* name;  // of a data module statement
  // Comma-separated in select order without spaces, the form ColumnNames() returns. An alias
  // replaces the name and loses its quotes, so "d.ID as 'DetailID'" gives DetailID; a qualified
  // column without an alias keeps its qualifier, as in m.Title; a star gives bare column names.
  const char* columns;
};

// Covers the ways a column gets its name: plain, qualified, aliased with and without "as", aliased
// expression, aggregate and star. Unlike the loop over all statements, this one uses ASSERT, so
// the first case that cannot be found or prepared ends the test.
TEST(ParserEngineTest, ResultColumnsOfOrganizerStatements) {
  const std::vector<ColumnsCase> cases = {
      {"qryAnniversary1",
       "d.EventDate,m.IconIndex,MasterID,m.Title,m.CalculateAge,m.StartDate,DetailID"},
      {"qryExpenseBreakCount", "RecordCount"},
      {"qryExpenseGetLatestDate", "MaxDate"},
      {"CO",
       "FirstName,LastName,CompanyName,Title,Email1,Email2,Email3,Email4,JobPosition,Address,"
       "City,State,Country,Zip,Address2,City2,State2,Country2,Zip2,Notes,Phone1,Phone2,Phone3,"
       "Phone4,Web1,Web2,IsFromOutlook,IsBusiness,RecordID"},
      {"AN", "m.Title,m.StartDate,d.EventDate,m.CalculateAge,AgeYears,m.Notes,MasterID,RecordID"},
      {"PL",
       "m.StartDate,m.EndDate,d.EventDate,DurationDays,DayNumber,EventType,EventTypeID,m.Notes,"
       "RecordID"},
      {"qryPlannerEvents", "ID,PlannerMasterID,EventDate,StartDate,EndDate,InstanceID,ParentID"},
  };
  const TestCatalog& catalog = OrganizerCatalog();
  for (const ColumnsCase& c : cases) {
    // Stays null when no label matches, which is how a misspelled case is noticed below.
    const char* sql = nullptr;
    // A linear search by label. It does not stop at a hit, so with two equal labels the later
    // statement would win.
    for (const NamedStatement& statement : kDataModuleStatements)
      if (std::string(statement.name) == c.name) sql = statement.sql;
    // Must come before Prepare, which would otherwise be handed a null pointer for a label that is
    // not in the list.
    ASSERT_NE(sql, nullptr) << c.name;
    TestStatementRunner runner(catalog);
    ASSERT_TRUE(runner.Prepare(sql)) << c.name << ": " << runner.Errors().Text();
    EXPECT_EQ(runner.ColumnNames(), c.columns) << c.name;
  }
}

// The dialect allows "count ID" without parentheses. The risk is reading it as a column named
// count with the alias ID, or as two columns; the checks pin it down as a single aggregate column
// that carries the alias RecordCount and keeps ID as its argument.
TEST(ParserEngineTest, CountWithoutParenthesesIsOneIntegerAggregate) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "select count ID as RecordCount from EventDetail where EventMasterID = :parm1"))
      << runner.ErrorText();
  const TSelectFields& columns = runner.Analyser().Columns();
  // Guards GetItem(0) below and shows that "count ID" did not split into two columns.
  ASSERT_EQ(columns.Count(), 1);
  const TSelectFieldItem& count = columns.GetItem(0);
  EXPECT_EQ(count.FieldName, "RecordCount");
  EXPECT_TRUE(count.Aggregate);
  // The code stands for count here; the tests on max expect 4, so the two numbers have to stay
  // distinct and stable.
  EXPECT_EQ(count.AggregateCode, 1);
  // A count is an ftInteger whatever it counts: ID itself is ftAutoInc in the catalog, and that
  // type must not leak into the result.
  EXPECT_EQ(count.DataType(), ftInteger);
  // The counted field hangs below the column as a node of its own, so the column can be named
  // RecordCount while the node still says ID.
  ASSERT_NE(count.ValueNode, nullptr);
  EXPECT_EQ(count.ValueNode->Kind(), enField);
  EXPECT_EQ(count.ValueNode->Value().AsString(), "ID");
}

// The counterpart of the count test: max returns a value of its argument's type, so ExpenseDate, a
// D column in the catalog, makes the result ftDateTime. An engine that gave aggregates one fixed
// type would fail one of the two tests.
TEST(ParserEngineTest, MaxTakesTheTypeOfItsField) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "select max(ExpenseDate) as MaxDate from ExpenseDetail where ExpenseMasterID = :parm1"))
      << runner.ErrorText();
  const TSelectFieldItem& max = runner.Analyser().Columns().GetItem(0);
  EXPECT_TRUE(max.Aggregate);
  EXPECT_EQ(max.AggregateCode, 4);
  EXPECT_EQ(max.DataType(), ftDateTime);
}

// A nested engine reads the sub-select, after which the outer engine has to resume just behind the
// closing parenthesis. If it resumed too early or too late, the trailing ORDER BY would be lost,
// or credited to the nested engine.
TEST(ParserEngineTest, SubSelectInWhereIsConsumedAndOrderByStillFound) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "select * from PlannerDetail where InstanceID = 1 and PlannerMasterID = (select "
      "PlannerMasterID from PlannerDetail where ID = :parm1) order by EventDate"))
      << runner.ErrorText();
  TQvoParserEngine& engine = runner.Engine();
  ASSERT_EQ(engine.OrderByItems().size(), 1u);
  EXPECT_EQ(engine.OrderByItems()[0].Name, "EventDate");
  EXPECT_TRUE(engine.AllTokensConsumed());
  // One nested engine is expected for each sub-select. The checks that follow look at where it
  // stopped: at its parenthesis, without having taken the outer ORDER BY.
  ASSERT_EQ(runner.NestedEngines().size(), 1u);
  TQvoParserEngine& nested = *runner.NestedEngines()[0];
  EXPECT_TRUE(nested.ClosedByParenthesis());
  EXPECT_TRUE(nested.OrderByItems().empty());
  EXPECT_EQ(runner.NestedAnalyser(0).Columns().GetItem(0).FieldName, "PlannerMasterID");
  // The WHERE tree holds the sub-query node where the sub-select stood.
  const TQvoExprNode* root = engine.WhereParser().Root();
  ASSERT_NE(root, nullptr);
  // The tree for "InstanceID = 1 and PlannerMasterID = (select ...)" has AND at the root. Its
  // second operand is the right-hand comparison, and that comparison's second operand is the
  // sub-query node, hence the two SecondOperand() steps below.
  EXPECT_EQ(root->Operator(), coAND);
  ASSERT_NE(root->SecondOperand(), nullptr);
  ASSERT_NE(root->SecondOperand()->SecondOperand(), nullptr);
  EXPECT_EQ(root->SecondOperand()->SecondOperand()->Kind(), enkSubquery);
}

// Here the sub-select ends right after its FROM clause, with no WHERE of its own to stop at the
// parenthesis. The outer ORDER BY also names StartDate, which is not in the select list, and is
// still accepted.
TEST(ParserEngineTest, InSubSelectFollowedByOrderBy) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "SELECT Title FROM AnniversaryMaster WHERE ID IN (SELECT AnniversaryMasterID FROM "
      "AnniversaryDetail) ORDER BY Title DESC, StartDate"))
      << runner.ErrorText();
  ASSERT_EQ(runner.Engine().OrderByItems().size(), 2u);
  EXPECT_EQ(runner.Engine().OrderByItems()[0].Name, "Title");
  // DESC belongs to the item it follows, so it marks Title and not the StartDate after the comma.
  EXPECT_TRUE(runner.Engine().OrderByItems()[0].Descending);
  EXPECT_EQ(runner.Engine().OrderByItems()[1].Name, "StartDate");
  ASSERT_EQ(runner.NestedEngines().size(), 1u);
  EXPECT_TRUE(runner.NestedEngines()[0]->ClosedByParenthesis());
  // LastParser() tells which clause parser read last. The sub-select has nothing after FROM, so it
  // must be the FROM parser; in the next test, where the sub-select has an ORDER BY, it is that
  // one.
  EXPECT_EQ(runner.NestedEngines()[0]->LastParser(), &runner.NestedEngines()[0]->FromParser());
}

// Both levels have an ORDER BY, and the outer condition goes on after the sub-select. The nested
// list has to end at ")" so that "and Repeating = TRUE" still reaches the outer WHERE and each
// ORDER BY stays with its own engine.
TEST(ParserEngineTest, OrderByOfASubSelectEndsAtItsParenthesisAndLeavesTheOuterClauses) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "select Description from EventMaster where ID in (select EventMasterID from EventDetail "
      "order by EventDate desc) and Repeating = TRUE order by Description, 1 desc"))
      << runner.ErrorText();
  TQvoParserEngine& engine = runner.Engine();
  // Items compare as descending flag, column number, name. "Description" gives {false, 0,
  // "Description"}, while "1 desc" is a position and gives {true, 1, ""}; a named item carries 0
  // as its number and a numbered one carries an empty name.
  EXPECT_EQ(engine.OrderByItems(),
            (TOrderByItems{{false, 0, "Description"}, {true, 1, ""}}));
  EXPECT_TRUE(engine.AllTokensConsumed());
  const TQvoExprNode* root = engine.WhereParser().Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Operator(), coAND) << "the condition after the sub-select is the outer one's";
  ASSERT_EQ(runner.NestedEngines().size(), 1u);
  TQvoParserEngine& nested = *runner.NestedEngines()[0];
  // The nested engine keeps its own list, so "order by EventDate desc" appears here and not among
  // the two outer items.
  EXPECT_EQ(nested.OrderByItems(), (TOrderByItems{{true, 0, "EventDate"}}));
  EXPECT_TRUE(nested.ClosedByParenthesis());
  EXPECT_EQ(nested.LastParser(), &nested.OrderByParser());
}

// A sub-select inside a sub-select, followed by more of the outer condition. After both closing
// parentheses the outer engine still has to pick up "and ResourceID = 3" and the ORDER BY.
TEST(ParserEngineTest, SubSelectsNestTwoDeep) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "select ID from Tasks where ID in (select ID from Tasks where Priority = (select "
      "max(Priority) from Tasks where ResourceID = 3)) and ResourceID = 3 order by ID desc"))
      << runner.ErrorText();
  // The runner lists both levels flat. Index 0 is the IN sub-select and index 1 the one inside it,
  // as its max column with code 4 confirms below.
  ASSERT_EQ(runner.NestedEngines().size(), 2u);
  EXPECT_EQ(runner.NestedAnalyser(1).Columns().GetItem(0).AggregateCode, 4);
  ASSERT_EQ(runner.Engine().OrderByItems().size(), 1u);
  EXPECT_TRUE(runner.Engine().OrderByItems()[0].Descending);
  const TQvoExprNode* root = runner.Engine().WhereParser().Root();
  ASSERT_NE(root, nullptr);
  // "ID in (...) and ResourceID = 3" puts AND at the root with IN as its first operand. If the
  // last condition had been drawn into a sub-select, IN itself would be the root.
  EXPECT_EQ(root->Operator(), coAND);
  EXPECT_EQ(root->FirstOperand()->Operator(), coIN);
  EXPECT_TRUE(runner.Engine().AllTokensConsumed());
}

// An assignment may take its value from a sub-select, and the comma after the closing parenthesis
// must still start the next assignment. PercentComplete at index 1 shows that it does.
TEST(ParserEngineTest, UpdateValueFromASubSelect) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "update Tasks set Priority = (select max(Priority) from Tasks), PercentComplete = 0 "
      "where ID = :id"))
      << runner.ErrorText();
  TQvoUpdateParser& update = runner.Engine().UpdateParser();
  ASSERT_EQ(update.Assignments().Count(), 2);
  EXPECT_EQ(update.Assignments().Items(1).ColumnName, "PercentComplete");
  EXPECT_TRUE(update.HasWhere());
  ASSERT_EQ(runner.NestedEngines().size(), 2u);  // the sub-select, then the WHERE
  // The UPDATE's condition is parsed by a nested engine rather than by the update parser, so its
  // tree is found on the second nested engine. DELETE works the same way, as its own test shows.
  EXPECT_NE(runner.NestedEngines()[1]->WhereParser().Root(), nullptr);
}

// The sub-select's FROM lists only AnniversaryDetail, so m.ID has to be resolved through the
// enclosing statement. The second half checks that a qualifier unknown at both levels is still an
// error.
TEST(ParserEngineTest, CorrelatedSubSelectResolvesTheOuterTable) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(
      runner.Prepare("select m.Title from AnniversaryMaster m where 0 < (select count(*) from "
                     "AnniversaryDetail d where d.AnniversaryMasterID = m.ID)"))
      << runner.ErrorText();
  ASSERT_EQ(runner.NestedEngines().size(), 1u);
  const TQvoExprNode* condition = runner.NestedEngines()[0]->WhereParser().Root();
  ASSERT_NE(condition, nullptr);
  // In "d.AnniversaryMasterID = m.ID" the outer reference is on the right, hence the second
  // operand.
  const TQvoExprNode* outer = condition->SecondOperand();
  ASSERT_NE(outer, nullptr);
  // A field of the enclosing statement gets an operator of its own, which sets it apart from a
  // field of the sub-select's own tables. It still carries the type from the catalog and the real
  // table name, AnniversaryMaster, rather than the alias m.
  EXPECT_EQ(outer->Operator(), ueoOUTERFIELD);
  EXPECT_EQ(outer->DataType(), ftAutoInc);
  ASSERT_EQ(outer->Tables().Count(), 1);
  EXPECT_EQ(outer->Tables().Items(0).TableName, "AnniversaryMaster");

  // A separate runner, so the successful statement above leaves nothing behind that could affect
  // the failing one. The message quotes the full name x.ID but gives ID as the token.
  TestStatementRunner unknown(OrganizerCatalog());
  EXPECT_FALSE(unknown.Prepare(
      "select m.Title from AnniversaryMaster m where 0 < (select count(*) from "
      "AnniversaryDetail d where d.AnniversaryMasterID = x.ID)"));
  EXPECT_EQ(unknown.ErrorText(),
            "Table and/or field not found (x.ID) Line 1, Character 124. Token 'ID'");
}

// text, then n times open, then core, then n times close.
std::string Nested(const std::string& text, const std::string& open, const std::string& core,
                   const std::string& close, int n) {
  // For example, text "select ID from ", open "(", core "Tasks", close ")" and n = 2 give "select
  // ID from ((Tasks))". With n = 0 the result is just text followed by core. Nothing is added
  // between the pieces, so callers put the spaces into them.
  std::string sql = text;
  for (int k = 0; k < n; ++k) sql += open;
  sql += core;
  for (int k = 0; k < n; ++k) sql += close;
  return sql;
}

// Each nested sub-select has its own engine, so a depth counter kept per engine would start again
// at each level and never trip. The test demands an orderly error for deep input of several
// shapes, and success for a depth a real statement could have.
TEST(ParserEngineTest, NestingIsBoundedOverTheWholeStatementNotPerSubSelect) {
  // The three openers start with a space and end in "where", so repeated copies join into valid
  // SQL and the core condition completes the innermost one.
  const char* in = " ID in (select ID from Tasks where";
  const char* scalar = " Priority = (select Priority from Tasks where";
  const char* exists = " exists (select ID from Tasks where";
  // Far past the bound, and just past it; each sub-select is a parser of its own. (Other
  // kinds of sub-select stop as early: a thousand levels spare the test the tokenizing.)
  for (int n : {10000, 300}) {
    // Adds the current n to failure messages, which otherwise show only the start of a statement
    // that looks alike for both sizes.
    SCOPED_TRACE(n);
    // Yields 1000 levels in the first round and 70 in the second. The second round ties down the
    // bound: letting 70 nested sub-selects or 300 parentheses through would make this test fail.
    const int sub_selects = n == 10000 ? 1000 : 70;
    // The shapes cover IN, scalar and EXISTS sub-selects, sub-selects below DELETE, UPDATE and
    // INSERT, and plain parentheses in FROM, in a join condition and in a sub-select's WHERE. The
    // last statement opens one extra parenthesis for its sub-select in the leading text, which is
    // why a ")" is appended after Nested().
    const std::string statements[] = {
        Nested("select ID from Tasks where", in, " ID = 1", ")", n),
        Nested("select ID from Tasks where", scalar, " Priority = 1", ")", sub_selects),
        Nested("select ID from Tasks where", exists, " ID = 1", ")", sub_selects),
        Nested("delete from Tasks where", in, " ID = 1", ")", sub_selects),
        Nested("update Tasks set Priority = 1 where", in, " ID = 1", ")", sub_selects),
        Nested("insert into Tasks (ID) select ID from Tasks where", in, " ID = 1", ")",
               sub_selects),
        Nested("select ID from ", "(", "Tasks", ")", n),
        Nested("select a.ID from Tasks a join Tasks b on ", "(", "a.ID = b.ID", ")", n),
        Nested("select ID from Tasks where ID in (select ID from Tasks where", " (", "ID = 1",
               ")", n) + ")",
    };
    for (const std::string& sql : statements) {
      TestStatementRunner runner(OrganizerCatalog());
      // Only the first 120 characters go into the message, since the IN opener has 34 characters
      // and 10000 copies of it make a statement of over 340000.
      EXPECT_FALSE(runner.Prepare(sql)) << sql.substr(0, 120);
      // rfind with position 0 yields 0 only if the text starts with the phrase, so whatever
      // follows it, such as a position that differs between shapes, is not compared.
      EXPECT_EQ(runner.ErrorText().rfind("Expression is nested too deeply", 0), 0u)
          << sql.substr(0, 120) << ": " << runner.ErrorText();
    }
  }
  // Real statements stay far inside the bound.
  TestStatementRunner deep(OrganizerCatalog());
  // Guards the other side: tightening the bound so that 40 nested sub-selects no longer fit fails
  // here. Each level must also have opened exactly one nested engine.
  EXPECT_TRUE(deep.Prepare(Nested("select ID from Tasks where", in, " ID = 1", ")", 40)))
      << deep.ErrorText();
  EXPECT_EQ(deep.NestedEngines().size(), 40u);
}

TEST(ParserEngineTest, StatementErrors) {
  // Each entry is a statement and its full error text. Errors found while reading tokens carry
  // line, character and token, whereas those about columns as a whole, such as a missing GROUP BY
  // column, name the column or nothing. Several cases depend on the catalog: Notes is a memo and
  // so is refused by DISTINCT, and Nowhere and Nothing are not defined. In "plan x" the token
  // reported is x, the one after plan.
  const std::vector<SqlErrorCase> cases = {
      {"select ResourceID, count(ID) from Categories having count(ID) > 1",
       "No group by clause was specified"},
      {"select ResourceID, count(ID) from Categories group by ResourceID having count(ID) > :p",
       "Parameters are not supported Line 1, Character 86. Token 'p'"},
      {"select ResourceID, count(ID) from Categories",
       "Output column must be specified in Group By clause : ResourceID"},
      {"select ResourceID, CategoryName from Categories group by ResourceID",
       "Output column must be specified in Group By clause : CategoryName"},
      {"select ResourceID from Categories group by Nothing", "Group By column not found : Nothing"},
      {"select ResourceID, count(ID) from Categories group by ResourceID having count(ID) > 1 "
       "and CategoryName = 'x'",
       "Fields specified in having clause must appear in the result set: CategoryName"},
      {"select distinct Notes from Tasks",
       "The column is not a valid data type for DISTINCT queries - Notes"},
      {"select *, Description from Tasks",
       "Select clause incorrectly terminated Line 1, Character 9. Token ','"},
      {"select ID from Tasks where Nothing = 1",
       "Field not found Line 1, Character 27. Token 'Nothing'"},
      {"select ID from Tasks where ID = (select ID from Nowhere)", "Table not found"},
      {"select ID from (select ID from Tasks)",
       "Subqueries are not supported Line 1, Character 17. Token 'select'"},
      {"select ID from Tasks where ID = (select from Tasks)",
       "Invalid token Line 1, Character 40. Token 'from'"},
      {"select ID from Tasks where ID = 1 plan x",
       "Unrecognized tokens beyond end of statement:  Line 1, Character 39. Token 'x'"},
      {"grant all on Tasks", "Unrecognised SQL statement type  Line 1, Character 1. Token 'grant'"},
  };
  ExpectPrepareErrors(OrganizerCatalog(), cases);
}

// In HAVING an aggregate is not computed anew but refers to a column of the result. This is why
// the error test above can demand that HAVING fields appear in the result set.
TEST(ParserEngineTest, HavingAggregateIsBoundToItsColumn) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "SELECT CategoryID, COUNT(EntityID) FROM CategoriesLookup GROUP BY CategoryID HAVING "
      "COUNT(EntityID) > 1"))
      << runner.ErrorText();
  const TQvoExprNode* root = runner.Engine().HavingParser().Root();
  ASSERT_NE(root, nullptr);
  const TQvoExprNode* count = root->FirstOperand();
  ASSERT_NE(count, nullptr);
  // The node is a plain field whose name is the aggregate's text, COUNT(EntityID), and its type is
  // the count's ftInteger rather than anything taken from EntityID.
  EXPECT_EQ(count->Kind(), enField);
  EXPECT_EQ(count->Value().AsString(), "COUNT(EntityID)");
  EXPECT_EQ(count->DataType(), ftInteger);
  // An aggregate without an alias is found under its own text. Comparing addresses shows that the
  // lookup returns the very item at index 1, not an equal copy.
  EXPECT_EQ(runner.Analyser().Columns().FindColumn("", "COUNT(EntityID)"),
            &runner.Analyser().Columns().GetItem(1));
  // Counted from zero: CategoryID is the first output column, so its index is 0. In ORDER BY, by
  // contrast, a written position of 1 is kept as 1.
  EXPECT_EQ(runner.Engine().GroupByItems()[0].ColumnIndex, 0);
}

// The delete parser reads the table name and does not build the condition itself. It leaves one
// sub-query node in its expression, and a nested engine holds the actual tree.
TEST(ParserEngineTest, DeleteHandsItsConditionToANestedEngine) {
  TestStatementRunner runner(OrganizerCatalog());
  ASSERT_TRUE(runner.Prepare(
      "delete from CategoriesLookup where (ResourceID = :parm1) and (CategoryID = :parm2)"))
      << runner.ErrorText();
  TQvoParserEngine& engine = runner.Engine();
  EXPECT_EQ(engine.DeleteParser().TableName(), "CategoriesLookup");
  EXPECT_TRUE(engine.DeleteParser().HasWhere());
  const TQvoExprNode* node = engine.DeleteParser().Expr().Head();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Kind(), enkSubquery);
  // The node's token is the WHERE keyword, which tells it apart from a sub-query node that stands
  // for a parenthesized select.
  EXPECT_EQ(node->Token().Kind, stWhere);
  ASSERT_EQ(runner.NestedEngines().size(), 1u);
  const TQvoExprNode* condition = runner.NestedEngines()[0]->WhereParser().Root();
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->Operator(), coAND);
  EXPECT_TRUE(engine.EndOfStatementReached() || engine.AllTokensConsumed());
}

// Uses an engine without runner or catalog, because parameter names can be collected without
// resolving any table. Only FROM has been parsed by then, yet the names come from the WHERE clause
// further on.
TEST(ParserEngineTest, ParameterNamesInOrderWithoutDuplicates) {
  TQvoParserEngine engine;
  engine.SetSQL("select * from t where a = :P and b = :p and c = :q");
  ASSERT_TRUE(engine.ParseSelectFrom());
  TStringList names;
  // Put in first to show that GetParamNames replaces the list's contents rather than adding to
  // them.
  names.Add("stale");
  engine.GetParamNames(&names);
  // :P and :p count as one name, and the first spelling is kept, so three parameters give P and q.
  // Text() ends each entry with a line break.
  EXPECT_EQ(names.Text(), "P\nq\n");
  EXPECT_THROW(engine.GetParamNames(nullptr), EAssertionFailed);
  // The engine's own stream is left where the steps put it.
  EXPECT_EQ(engine.FromParser().CurrentKind(), stWhere);
}

// Runs the clause steps by hand, first on a text that fills the WHERE tree and the ORDER BY list,
// then on one that has neither. Anything SetSQL failed to reset would show up in the checks at the
// end.
TEST(ParserEngineTest, OneEngineServesSeveralTextsInTurn) {
  TQvoParserEngine engine;
  engine.SetSQL("select ID from Tasks where ID = (select ID from Tasks) order by ID");
  ASSERT_TRUE(engine.ParseSelectFrom());
  // Has to sit between the two parse steps: ParseSelectFrom fills Tables() with the names, Load
  // supplies their columns, and ParseSelectList then resolves ID against them.
  ASSERT_TRUE(OrganizerCatalog().Load(engine.Tables()));
  ASSERT_TRUE(engine.ParseSelectList()) << engine.ErrorText();
  // Must be installed before ParseWhere, which calls it on meeting the sub-select. The callback
  // repeats the outer order of steps on the nested engine and marks it as nested before any
  // parsing. It stops after the select list because this sub-select has no further clauses.
  engine.SetOnNestedSelect([](int, TQvoParserEngine* nested, Variant&, TQvoExprNode*) {
    nested->SetNested(true);
    nested->ParseSelectFrom();
    OrganizerCatalog().Load(nested->Tables());
    nested->ParseSelectList();
  });
  ASSERT_TRUE(engine.ParseWhere()) << engine.ErrorText();
  ASSERT_TRUE(engine.ParseOrderBy());
  EXPECT_EQ(engine.OrderByItems().size(), 1u);

  // Reusing the engine takes no more than a new text; the statement kind is known at once, before
  // any parse step has run.
  engine.SetSQL("select Description from Tasks");
  EXPECT_EQ(engine.StatementKind(), skSelect);
  ASSERT_TRUE(engine.ParseSelectFrom());
  ASSERT_TRUE(OrganizerCatalog().Load(engine.Tables()));
  ASSERT_TRUE(engine.ParseSelectList());
  // The steps for absent clauses are called all the same: each returns true and leaves its result
  // empty, so a caller need not check first which clauses a statement has.
  ASSERT_TRUE(engine.ParseWhere());
  ASSERT_TRUE(engine.ParseGroupBy());
  ASSERT_TRUE(engine.ParseHaving());
  ASSERT_TRUE(engine.ParseOrderBy());
  // The first text left a tree and one ORDER BY item here, so null and empty mean they were
  // dropped.
  EXPECT_EQ(engine.WhereParser().Root(), nullptr);
  EXPECT_TRUE(engine.OrderByItems().empty());
  EXPECT_FALSE(engine.ClosedByParenthesis());
  EXPECT_TRUE(engine.EndOfStatementReached());
  EXPECT_TRUE(engine.AllTokensConsumed());
  // With no token left there is no position to report, and the result is an empty string.
  EXPECT_EQ(engine.NextTokenPosition(), "");
}

// For a schema statement the engine records the table it concerns in Tables(), the same list FROM
// fills for a select. TEMPORARY stands after TABLE in this dialect and must be read as a modifier,
// not as the table's name.
TEST(ParserEngineTest, SchemaStatementNamesItsTable) {
  TQvoParserEngine engine;
  engine.SetSQL("CREATE TABLE TEMPORARY Scratch (ID INTEGER)");
  ASSERT_EQ(engine.StatementKind(), skSchema);
  ASSERT_TRUE(engine.ParseSchema()) << engine.ErrorText();
  ASSERT_EQ(engine.Tables().Count(), 1);
  EXPECT_EQ(engine.Tables().Items(0).TableName, "Scratch");
  EXPECT_TRUE(engine.Tables().Items(0).Temporary);
  // TEMPORARY sets both flags, so a temporary table is also marked as a memory table.
  EXPECT_TRUE(engine.Tables().Items(0).Memory);

  // The same engine goes straight on to a second statement. DROP TABLE ends after the table name,
  // so the extra word is an error, reported with the wording that starts "Update statement".
  engine.SetSQL("DROP TABLE T extra");
  EXPECT_FALSE(engine.ParseSchema());
  EXPECT_EQ(engine.ErrorText(),
            "Update statement incorrectly terminated Line 1, Character 13. Token 'extra'");
}

}  // namespace
