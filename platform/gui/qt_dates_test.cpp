/*
 * Checks the conversion between day numbers and QDate in both directions, then its refusal of
 * values outside years 1 to 9999, and last that a QDateEdit accepts the field range unchanged. The
 * expected day numbers come from EncodeDate, so the first test also holds the two calendars to
 * each other.
 */
#include "platform/gui/qt_dates.h"

#include <QDateEdit>

#include <gtest/gtest.h>

#include <limits>

TEST(QtDatesTest, DayNumbersAndCalendarDaysAgree) {
  // 10 October 1582 is among the days skipped when the Gregorian calendar was introduced; QDate
  // extends that calendar backwards and counts it, so EncodeDate has to as well.
  struct Case {
    int year, month, day;
  } cases[] = {{1899, 12, 30}, {1900, 3, 1}, {2024, 2, 29}, {1, 1, 1}, {9999, 12, 31},
               {1582, 10, 10}, {1000, 2, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    const TDateTime value = EncodeDate(c.year, c.month, c.day);
    EXPECT_EQ(ToQDate(value), QDate(c.year, c.month, c.day));
    EXPECT_EQ(FromQDate(QDate(c.year, c.month, c.day)), value);
    // 18:00 of the day; before 1899-12-30 the fraction counts forward from a negative day.
    const TDateTime evening = value < 0 ? value - 0.75 : value + 0.75;
    EXPECT_EQ(ToQDate(evening), QDate(c.year, c.month, c.day));
  }
}

TEST(QtDatesTest, ValuesOutsideTheYearsGiveAnInvalidDate) {
  EXPECT_FALSE(ToQDate(EncodeDate(9999, 12, 31) + 1).isValid());
  EXPECT_FALSE(ToQDate(EncodeDate(1, 1, 1) - 1).isValid());
  EXPECT_FALSE(ToQDate(std::numeric_limits<double>::quiet_NaN()).isValid());
  EXPECT_FALSE(ToQDate(std::numeric_limits<double>::infinity()).isValid());
  EXPECT_FALSE(ToQDate(1e300).isValid());
}

TEST(QtDatesTest, DateFieldTakesTheFieldRangeAsItsOwnAndNothingBelowIt) {
  QDateEdit field;
  field.setDateRange(FirstFieldDate(), LastFieldDate());
  EXPECT_EQ(field.minimumDate(), FirstFieldDate());
  EXPECT_EQ(field.maximumDate(), LastFieldDate());
  // The field's own setter refuses a floor below the first day.
  field.setMinimumDate(FirstFieldDate().addDays(-1));
  EXPECT_EQ(field.minimumDate(), FirstFieldDate());
  field.setDate(LastFieldDate());
  // Comparing in the field's own locale and format keeps the result independent of the machine's
  // settings.
  EXPECT_EQ(field.text(), field.locale().toString(LastFieldDate(), field.displayFormat()));
}
