// The user's own forms of dates, times, numbers and money, read from Qt's locale data: the
// program installs them once at start-up as its default forms (DefaultFormatSettings), which
// every area and report reads, and as the locale of its number fields, so that an amount is
// typed with the separator it is shown with.
#pragma once

#include <QLocale>
#include <QString>

#include <string>

#include "platform/core/date_time.h"

class QCalendarWidget;
class QDateTimeEdit;

// Locale names as the environment gives them ("de_DE.UTF-8"), one per kind of form.
struct TLocaleNames {
  std::string Dates;    // day and month names, date and time formats
  std::string Money;    // currency string, its place, the decimals of amounts
  std::string Numbers;  // decimal and thousands separators
};

// LC_ALL when set, else LC_TIME, LC_MONETARY and LC_NUMERIC, else LANG.
TLocaleNames EnvironmentLocaleNames();

// The settings in the forms of the named locales. A name that is empty, "C", "POSIX", "C.<code
// set>" or unknown to Qt stands for the English forms (EnglishFormatSettings) of its kind.
TFormatSettings FormatSettingsOfLocales(const TLocaleNames& names);

// Makes the forms of the named locales the program's default forms and the numbers locale
// the default locale of Qt's widgets (the C locale where the name stands for none).
void InstallLocaleForms(const TLocaleNames& names);
// InstallLocaleForms with the environment's names; called once by the program at start-up.
void InstallUserLocaleForms();
// The names the forms were last installed from (empty before the first install).
const TLocaleNames& InstalledLocaleNames();
// The locale of the installed day and month names; the C locale where none is installed.
QLocale DatesLocale();

// Qt's date-time format for a format of the class library's: "dd.mm.yyyy" gives "dd.MM.yyyy",
// "h:nn ampm" gives "h:mm AP"; "/" and ":" become the installed separators.
QString QtDateTimeFormat(const std::string& format);
// Date and time fields in the installed forms: a date as the short date form shows it (its
// year in four digits), with the dates locale's names and first day of the week in its
// calendar (set the calendar pop-up on before); a time as the short time form shows it.
void ShowLocaleDates(QDateTimeEdit& edit);
void ShowLocaleTimes(QDateTimeEdit& edit);
// A calendar with the dates locale's names and the installed first day of the week.
void ShowLocaleCalendar(QCalendarWidget& calendar);
