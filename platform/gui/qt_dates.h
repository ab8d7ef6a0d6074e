// Dates between the platform's day numbers (days since 30 December 1899, the time of day as
// the fraction) and Qt's QDate of the date widgets.
#pragma once

#include <QDate>

#include "platform/core/date_time.h"

// The calendar day of value's whole part (the time of day is dropped, toward zero as
// DateOf drops it); an invalid QDate when value is not a day of years 1 to 9999.
QDate ToQDate(TDateTime value);
// The day number of date with no time of day. REQUIRES: date.isValid().
TDateTime FromQDate(const QDate& date);
// The first and last day a date field (QDateEdit) can show and take typed: 1 January 100 and
// 31 December 9999 (a field given an earlier floor steps and shows years below 100 unevenly).
QDate FirstFieldDate();
QDate LastFieldDate();
