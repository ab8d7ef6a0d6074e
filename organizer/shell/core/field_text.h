// The texts of a field's value. The display text is what the organizer shows in its lists:
// dates in the short date form (its year in four digits), times of day in the short time
// form, numbers with a fraction with the locale's decimal separator, everything else as the
// field gives it. The plain text is what a list keeps to sort and to show later, the same
// under every locale: dates as "yyyy-mm-dd", times of day as "hh:nn:ss", both as
// "yyyy-mm-dd hh:nn:ss", numbers with "." in their shortest form.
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
// field of type (ftDate or ftDateTime) holding value: the date alone when it has no time of
// day, the time alone when a date-time holds no date, else both.
std::string DateFieldDisplayText(TFieldType type, TDateTime value);

// The field's plain text; empty for a null field.
std::string FieldPlainText(const TField& field);
// The plain text of a date or date-time value, as FieldPlainText gives it for a non-null
// field of type (ftDate or ftDateTime) holding value.
std::string DatePlainText(TFieldType type, TDateTime value);

// FieldPlainText for the fields of many rows read one after another: the texts of dates and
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
