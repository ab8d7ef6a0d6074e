// The text the organizer shows for a field's value in its lists: dates in the short date form
// the rest of the organizer shows (with the time when it is not midnight), a time of day alone
// in the long time form, numbers with a fraction with the locale's decimal separator,
// everything else as the field gives it.
#pragma once

#include <string>

class TField;

// The field's display text; empty for a null field.
std::string FieldDisplayText(const TField& field);
