// The command window's actions as data: every command of its action list (ActionList1) and of
// its time picker (ActionListTime), with name, caption, picture, tag, tick and hint. The
// window makes one QAction of each and binds its handler by name.
#pragma once

#include <string>
#include <vector>

struct TActionSpec {
  const char* Name;     // "acCalendarNew"
  std::string Caption;  // as the user sees it
  int Image = -1;       // index into ImageList1, -1 none
  int Tag = 0;
  bool Checkable = false;
  const char* Hint = "";
};

// ActionList1: every command, in the order of the command window's menus.
const std::vector<TActionSpec>& FloaterActionSpecs();
// The items of the Operations toolbar that have handlers of their own, in toolbar order:
// "New", "Edit", "Delete", "- Y" ... "+ Y", "Custom Date".
const std::vector<TActionSpec>& OperationsItemSpecs();
// The time picker: 24 hour items (Tag = hour; "Midnight", "01:00" ... "11:00", "Midday",
// "01:00" ... "11:00") and 12 minute items (Tag = minute; "00:00", "05:00" ... "55:00").
std::vector<TActionSpec> TimePickerHourSpecs();
std::vector<TActionSpec> TimePickerMinuteSpecs();
