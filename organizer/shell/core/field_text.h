// The text the organizer shows for a field's value in its lists: dates in the short date form
// the rest of the organizer shows (with the time when it is not midnight), a time of day alone
// in the long time form, numbers with a fraction with the locale's decimal separator,
// everything else as the field gives it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/core/date_time.h"
#include "platform/db/field_type.h"

class TField;

// The field's display text; empty for a null field.
std::string FieldDisplayText(const TField& field);
// The display text of a date or date-time value, as FieldDisplayText gives it for a non-null
// field of type (ftDate or ftDateTime) holding value.
std::string DateFieldDisplayText(TFieldType type, TDateTime value);

// FieldDisplayText for the fields of many rows read one after another: the texts of dates and
// date-times are kept by value, as the rows of a list repeat few of them (a day's entries, the
// times of day), and made once each.
class TFieldTexts {
 public:
  std::string Text(const TField& field);

 private:
  // Keyed by the value's bits, one table per kind (date, date-time).
  std::unordered_map<uint64_t, std::string> dates_;
  std::unordered_map<uint64_t, std::string> date_times_;
};
