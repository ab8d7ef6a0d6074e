// The user's own forms of dates, times, numbers and money, read from Qt's locale data: the
// program installs them once at start-up as its default forms (DefaultFormatSettings), which
// every area and report reads, and as the locale of its number fields, so that an amount is
// typed with the separator it is shown with.
#pragma once

#include <string>

#include "platform/core/date_time.h"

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
