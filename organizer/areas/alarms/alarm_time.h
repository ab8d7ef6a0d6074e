// The times of the alarms area, as plain functions: when an alarm's occurrence fires, the
// snooze choices of the message window, the "Custom Days:" entry, and "now to the nearest five
// minutes", which the quick reminder and the appointment dialog share.
#pragma once

#include <optional>
#include <string>

#include "platform/core/date_time.h"

// Units of an alarm's ActivationPeriodOffset.
enum TAlarmPeriod : int { apDays = 0, apWeeks = 1, apMonths = 2, apYears = 3 };

// The item date moved count units of period earlier (a negative count: later). Months and
// years keep the day of the month, cut to the length of the target month (29 February becomes
// 28 February in other years); the time of day stays. An unknown period leaves the date as it
// is. Empty when the result leaves years 1..9999.
std::optional<TDateTime> MoveAlarmDate(TDateTime date, int count, int period);

// The moment an alarm fires for an item date: the moved date plus the alarm's time of day
// (the fraction of activation_time). Empty when it lies outside years 1..9999.
std::optional<TDateTime> AlarmFireTime(TDateTime alarm_date, int count, int period,
                                       TDateTime activation_time);

// Now plus a number of minutes or of days.
TDateTime SnoozeMinutes(TDateTime now, int minutes);
TDateTime SnoozeDays(TDateTime now, int days);

// The "Custom Days:" entry: a decimal number of days (fractions allowed, "." as the decimal
// point, blanks around it ignored) added to now. Empty for a text that is not such a number,
// for 0 or less, and for a result beyond years 1..9999.
std::optional<TDateTime> CustomDaysSnooze(const std::string& text, TDateTime now);

// The time of day of now with its minutes taken to the nearest multiple of five (seconds
// dropped), as the "now" buttons and a new appointment propose it. Minutes that round up to the
// full hour give the next hour (10:58 gives 11:00), except in the day's last hour, which stays
// at 23:55 so that the time keeps its date.
TDateTime NearestFiveMinutes(TDateTime now);
