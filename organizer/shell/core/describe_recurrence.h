// One line of text that describes the repeat rule of an item's master row, such as
// "Weekly - every 2 weeks on Monday Friday  ( From: 02/03/2026 To: No end date )".
#pragma once

#include <string>

class TDataSet;

// Describes the rule of the master row whose ID is record_id in master (EventMaster,
// ExpenseMaster, PlannerMaster or AnniversaryMaster; anniversaries always repeat yearly).
// "None" when the row is missing or does not repeat.
void DescribeRecurrence(TDataSet& master, int record_id, std::string& text);

// Describes the rule of the row master stands on, as DescribeRecurrence does.
void DescribeCurrentRecurrence(TDataSet& master, std::string& text);
