// Rows that several running organizers share (messages, the where-am-I board): another
// organizer may change or delete a row between the moment it is read and the moment it is
// edited or deleted here. These routines find the row by its ID column again and tell a row
// that is gone from one that is there.
#pragma once

class TDataSet;

// Makes the row of table whose ID is id current and puts it into edit mode (which locks it).
// A row another organizer changed meanwhile is read again. False when there is no such row.
// REQUIRES: table is open.
bool EditRowByID(TDataSet& table, int id);

// Deletes the row of table whose ID is id; the following row becomes current. A row another
// organizer changed meanwhile is read again and deleted. False when there is no such row.
// REQUIRES: table is open.
bool DeleteRowByID(TDataSet& table, int id);
