// The organizer schema: the thirty tables the organizer's database holds, each with its
// columns (types and text lengths) and the indexes under which the organizer finds single
// rows, and the column sets several tables share. The database builder creates the tables
// from here; the organizer itself only opens them.
#pragma once

#include <string>
#include <vector>

#include "platform/db/field_type.h"
#include "platform/db/index_defs.h"

class TQvoDataBase;

// Item kinds, as alarms, category links, pictures and deletion record them.
enum TEntityType : int {
  etAppointment = 1,
  etTask = 2,
  etContact = 3,
  etPlannerEvent = 4,
  etAnniversary = 5,
  etExpense = 6,
};

struct TSchemaColumn {
  std::string Name;
  TFieldType Type = ftUnknown;
  int Size = 0;  // characters of a text column; 0 otherwise
  bool Required = false;
};

struct TSchemaIndex {
  std::string Name;
  std::string Fields;  // ";"-separated
  TIndexOptions Options = 0;
};

struct TSchemaTable {
  std::string Name;
  std::vector<TSchemaColumn> Columns;
  std::vector<TSchemaIndex> Indexes;
};

// The 34 repeat-rule columns of EventMaster, ExpenseMaster, PlannerMaster and RepeatingTemp,
// in their order ("Repeating" first).
const std::vector<TSchemaColumn>& RecurrenceFields();
// The 20 alarm settings of Alarms and AlarmTemp, from "ActivationTime" to
// "TypeEmailAddress".
const std::vector<TSchemaColumn>& AlarmActionFields();

// The thirty tables.
const std::vector<TSchemaTable>& OrganizerSchema();
// The table of that name (case ignored), or null.
const TSchemaTable* FindSchemaTable(const std::string& name);

// Creates every table of the schema in the connected database: tables of an encrypted
// database encrypt their pages with the database's master key. REQUIRES: connected to a
// database file, with the right to create tables, and none of the tables exists yet.
void CreateOrganizerTables(TQvoDataBase& database);
