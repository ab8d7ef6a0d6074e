// The one-row-per-user filter tables of the areas (EventFilter, AnniversaryFilter, ...): the
// user's Filtered flag and Categories list, read and written the same way for every area.
#pragma once

#include <string>

class TDataSet;

// Filtered of the user's row of Table and, when there is a row, its Categories; false with
// Categories untouched when the user has none.
bool ReadAreaFilter(TDataSet& Table, std::string& Categories);
// Writes the user's row of Table, appending it when the user has none.
void WriteAreaFilter(TDataSet& Table, bool Filtered, const std::string& Categories);
