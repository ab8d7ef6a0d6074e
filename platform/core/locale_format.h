// Numbers and date-times as text under a locale (TFormatSettings): the class library's float
// formatting in its styles, and the reading of numbers and date-times typed in the locale's
// way. Digits come from the exact binary value rounded to 18 significant digits; further
// rounding is half away from zero, as the class library rounds.
#pragma once

#include <string>

#include "platform/core/date_time.h"

enum class TFloatFormat {
  ffGeneral,   // the shortest of fixed and scientific with at most Precision digits
  ffExponent,  // d.dddE+dd: Precision digits, at least Digits exponent digits (0-4)
  ffFixed,     // ddd.dd: Digits decimals; scientific when Precision is too small
  ffNumber,    // d,ddd.dd: as ffFixed with thousands separators
  ffCurrency,  // as ffNumber with the currency string placed by CurrencyFormat/NegCurrFormat
};

// The number as text. Precision is limited to 1..18 and Digits to 0..18 (0..4 for the
// exponent's digits). A value that rounds to zero has no minus sign. NaN and the infinities
// come out as "NAN", "INF" and "-INF".
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings = DefaultFormatSettings());

// An amount of money in the currency format: CurrencyDecimals decimals, thousands separated,
// the currency string placed by CurrencyFormat or NegCurrFormat ("$1,250.00", "1.250,00 €").
std::string FormatMoney(double amount, const TFormatSettings& settings = DefaultFormatSettings());

// Reads a whole text, blanks around it allowed, as a number: a sign, digits with at most one
// DecimalSeparator, an optional exponent. False for anything else (thousands separators
// included); value is then unchanged.
bool TryStrToFloat(const std::string& text, double& value,
                   const TFormatSettings& settings = DefaultFormatSettings());

// Reads a date, a time of day or both, blanks around allowed. A date is three numbers split by
// DateSeparator in the order of ShortDateFormat (a two-digit year means 1950-2049), or
// yyyy-mm-dd; a time is h:n[:s[.z]] with an optional AM or PM (TimeAMString, TimePMString),
// after the date and a blank (or "T" after yyyy-mm-dd). False for anything else, a date or
// time that does not exist included; value is then unchanged.
bool TryStrToDateTime(const std::string& text, TDateTime& value,
                      const TFormatSettings& settings = DefaultFormatSettings());
