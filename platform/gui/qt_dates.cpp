// Day numbers and QDate.
#include "platform/gui/qt_dates.h"

#include <cmath>

namespace {

constexpr qint64 kJulianDayOfDayZero = 2415019;  // 30 December 1899
const QDate kFirst(1, 1, 1);
const QDate kLast(9999, 12, 31);

}  // namespace

QDate ToQDate(TDateTime value) {
  const double day = std::trunc(value);
  // The range test is negated so that NaN, which fails both comparisons, ends as an invalid date.
  // It also has to come before the cast below, since qint64 cannot hold values such as 1e300.
  if (!(day >= kFirst.toJulianDay() - kJulianDayOfDayZero &&
        day <= kLast.toJulianDay() - kJulianDayOfDayZero))
    return QDate();
  return QDate::fromJulianDay(kJulianDayOfDayZero + static_cast<qint64>(day));
}

QDate FirstFieldDate() { return QDate(100, 1, 1); }
QDate LastFieldDate() { return kLast; }

TDateTime FromQDate(const QDate& date) {
  return static_cast<TDateTime>(date.toJulianDay() - kJulianDayOfDayZero);
}
