// The records of chosen categories across the areas: every item of the logged-in user in the
// six areas (contacts, anniversaries, calendar, expenses, planner, tasks) linked to at least
// one of the chosen categories, one row per item with its area, date, description, a further
// detail and its repeat rule, sortable by any of these columns.
#pragma once

#include <string>
#include <vector>

// One listed item. The texts are the stored values as the organizer shows them.
struct TShowAllRow {
  std::string Type;  // " Con", " Ann", " Cal", " Exp", " Pla" or " Tas"
  int ImageIndex = -1;  // the area's picture in ImageList1
  std::string Date;
  std::string Description;
  std::string Other;
  std::string Repeating;  // the repeat rule, " -" for contacts and tasks

  // The text of column 0 (Type) to 4 (Repeating).
  const std::string& Column(int column) const;
};

// The items of the user linked to any of the categories in list (IDs joined by ",", as the
// category chooser gives them), area by area in the order above, each item once, in table
// order within its area. Runs its statements through the data module's qryShowAllByCategory.
// A list that is not made of whole numbers gives no rows.
std::vector<TShowAllRow> LoadShowAllRows(const std::string& list);

// Compares two rows by column (<0, 0, >0 ascending): the Date column by date, a row whose
// date is empty or not a date before any dated row and equal to another such row; the other
// columns by their texts without regard to case.
int CompareShowAllRows(const TShowAllRow& a, const TShowAllRow& b, int column);
