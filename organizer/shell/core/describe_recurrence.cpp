// The text form of a master row's repeat rule.
#include "organizer/shell/core/describe_recurrence.h"

#include <array>

#include "engine/storage/qvo_dataset.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/date_time.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"

namespace {

// Stored "TheValue" numbers index this list from 0, so the order is part of the data format: 0
// reads as "first" and 4 as "last". Reordering the words would change the text of existing rows.
const std::array<const char*, 5> kOrdinals = {"first", "second", "third", "fourth", "last"};
// Indexed from 0 by the "TheDay" columns. Three general words come before the named days, so
// Sunday is 3 and Monday is 4, unlike the weekly columns, which count Sunday as 1.
const std::array<const char*, 10> kDayWords = {"day",     "week day", "weekend day", "Sunday",
                                               "Monday",  "Tuesday",  "Wednesday",   "Thursday",
                                               "Friday",  "Saturday"};
const std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
// Each name ends in a space because RepeatRule appends the chosen days with no separator of its
// own. That last space is also why a weekly text has two spaces before "( From:".
const std::array<const char*, 7> kWeekDays = {"Sunday ",   "Monday ", "Tuesday ", "Wednesday ",
                                              "Thursday ", "Friday ", "Saturday "};

// The word at a stored index; an index outside the list gives no word.
template <size_t N>
const char* Word(const std::array<const char*, N>& words, int index) {
  // Gives an empty string rather than null, since the callers pass the result straight to a %s of
  // Format.
  return index >= 0 && static_cast<size_t>(index) < N ? words[static_cast<size_t>(index)] : "";
}

bool Flag(TDataSet& row, const char* field) { return row.FieldByName(field).AsBoolean(); }
int Number(TDataSet& row, const char* field) { return row.FieldByName(field).AsInteger(); }
std::string DateText(TDataSet& row, const char* field) {
  return FormatDateTime("c", row.FieldByName(field).AsDateTime());
}

// Tests the type flags in a fixed order and returns at the first match, so daily wins over weekly
// when both are set. Monthly and yearly also need their second flag, "Day" or "The" and "Every" or
// "The"; a row with only the first flag falls through to "None".
std::string RepeatRule(TDataSet& row) {
  if (Flag(row, "RepeatTypeDaily"))
    return Format("Daily - every %d days", Number(row, "RepeatTypeDailyEvery"));
  if (Flag(row, "RepeatTypeWeekly")) {
    std::string rule = Format("Weekly - every %d weeks on ", Number(row, "RepeatTypeWeeklyEvery"));
    // The columns count the days from 1 and the list from 0: RepeatTypeWeeklyDay2 adds
    // kWeekDays[1], "Monday ". With no day flag set the text simply ends after "on ".
    for (int day = 1; day <= 7; ++day)
      if (Flag(row, Format("RepeatTypeWeeklyDay%d", day).c_str())) rule += kWeekDays[day - 1];
    return rule;
  }
  if (Flag(row, "RepeatTypeMonthly") && Flag(row, "RepeatTypeMonthlyDay"))
    return Format("Monthly - day %d of every %d months", Number(row, "RepeatTypeMonthlyDayValue"),
                  Number(row, "RepeatTypeMonthlyDayEvery"));
  if (Flag(row, "RepeatTypeMonthly") && Flag(row, "RepeatTypeMonthlyThe"))
    return Format("Monthly - the %s %s of every %d months",
                  Word(kOrdinals, Number(row, "RepeatTypeMonthlyTheValue")),
                  Word(kDayWords, Number(row, "RepeatTypeMonthlyTheDay")),
                  Number(row, "RepeatTypeMonthlyTheEvery"));
  // The month is stored from 0 but the day is printed as stored, so value 11 with day 24 gives
  // "December 24".
  if (Flag(row, "RepeatTypeYearly") && Flag(row, "RepeatTypeYearlyEvery"))
    return Format("Yearly - every %s %d", Word(kMonths, Number(row, "RepeatTypeYearlyEveryValue")),
                  Number(row, "RepeatTypeYearlyEveryDay"));
  if (Flag(row, "RepeatTypeYearly") && Flag(row, "RepeatTypeYearlyThe"))
    return Format("Yearly - the %s %s of %s", Word(kOrdinals, Number(row, "RepeatTypeYearlyTheValue")),
                  Word(kDayWords, Number(row, "RepeatTypeYearlyTheDay")),
                  Word(kMonths, Number(row, "RepeatTypeYearlyTheMonth")));
  return "None";
}

// The end of the rule from the columns named by prefix ("Duration" or "RepeatDuration") and
// the count column.
std::string EndText(TDataSet& row, const std::string& prefix, const char* count) {
  // The flags are tried in this order and the first one set decides. A row with none of them gets
  // an empty end, which leaves "To:  )" in the finished line.
  if (Flag(row, (prefix + "NoEnd").c_str())) return "No end date";
  if (Flag(row, (prefix + "EndAfter").c_str()))
    return Format("End after %d occurrences", Number(row, count));
  if (Flag(row, (prefix + "Until").c_str())) return DateText(row, (prefix + "UntilDate").c_str());
  return "";
}

// The pointer form of dynamic_cast gives null for a dataset of another class, which then counts as
// an ordinary repeating table instead of raising an exception.
bool IsAnniversaryTable(TDataSet& master) {
  auto* table = dynamic_cast<TQvoDataSet*>(&master);
  return table != nullptr && SameText(table->TableName(), "AnniversaryMaster");
}

}  // namespace

void DescribeRecurrence(TDataSet& master, int record_id, std::string& text) {
  text = "None";
  // Find places master itself on the row, which is why the description is then read from master.
  // The row object stays in scope until that reading is done.
  TTableUse row(master);
  if (row.Find("ID", Variant(record_id))) DescribeCurrentRecurrence(master, text);
}

void DescribeCurrentRecurrence(TDataSet& master, std::string& text) {
  text = "None";
  std::string rule, end, start;
  // Anniversary rows are described without looking at a Repeating flag, and their start and end
  // come from differently named columns than those of the other tables.
  if (IsAnniversaryTable(master)) {
    rule = "Yearly";
    end = EndText(master, "Duration", "DurationEndAfterCount");
    start = DateText(master, "StartDate");
  } else {
    // Leaves the "None" set above, with no dates. A row that has Repeating set but no usable type
    // goes on instead and gives "None ( From: ... )".
    if (!Flag(master, "Repeating")) return;
    rule = RepeatRule(master);
    end = EndText(master, "RepeatDuration", "RepeatDurationEndAfterOccur");
    start = DateText(master, "RepeatDurationFrom");
  }
  text = Format("%s ( From: %s To: %s )", rule.c_str(), start.c_str(), end.c_str());
}
