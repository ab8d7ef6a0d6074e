// Float formatting and the reading of numbers and date-times under a locale.
#include "platform/core/locale_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/string_list.h"

namespace {

// Matches the "%.17e" in ToDecimal, which yields 1 + 17 digits; the two must change together.
constexpr int kMaxDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A non-negative number as 0.Digits x 10^Exponent; Digits has no trailing zeros and is empty
// for zero.
struct TDecimal {
  bool negative = false;
  // Digit k weighs 10^(exponent - 1 - k): 1234.5 is digits "12345" with exponent 4, and 0.05 is
  // "5" with exponent -1.
  int exponent = 0;
  std::string digits;

  // Reads '0' beyond either end, so callers can pad without checks. For 0.05 the decimals start at
  // index -1, which gives '0', then index 0 gives '5'.
  char DigitAt(int i) const {
    return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
  }
};

// The value's 18 significant digits, rounded half away from zero to keep digits in all
// (keep <= 0 leaves a zero or a single 1 at the next place up).
TDecimal ToDecimal(double value, int keep_significant, bool by_decimals, int decimals) {
  TDecimal result;
  result.negative = std::signbit(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
  const std::string text = buffer;
  const size_t e = text.find('e');
  result.digits = text.substr(0, 1) + text.substr(2, e - 2);
  // The point moves from behind the first digit to in front of it, hence the + 1: 1.2345e+03
  // becomes 0.12345 x 10^4.
  result.exponent = std::atoi(text.c_str() + e + 1) + 1;
  // Zero has one form, with no digits, exponent 0 and no sign, so negative zero prints like zero.
  if (result.digits.find_first_not_of('0') == std::string::npos) {
    result.digits.clear();
    result.exponent = 0;
    result.negative = false;
    return result;
  }
  // Turns a count of decimals into a count of significant digits: 1234.5 with one decimal keeps 4
  // + 1 = 5 digits, while 0.001 with two keeps -2 + 2 = 0.
  int keep = by_decimals ? result.exponent + decimals : keep_significant;
  keep = std::min(keep, kMaxDigits);
  // Here the value is below a tenth of the last decimal place, so it cannot round up to anything
  // but zero.
  if (keep < 0) {
    result.digits.clear();
  } else if (keep < static_cast<int>(result.digits.size())) {
    // The first dropped digit alone decides. The sign is held apart, so rounding the digits up
    // means rounding away from zero.
    const bool up = result.digits[static_cast<size_t>(keep)] >= '5';
    result.digits.resize(static_cast<size_t>(keep));
    if (up) {
      int i = keep - 1;
      for (; i >= 0 && result.digits[static_cast<size_t>(i)] == '9'; --i)
        result.digits[static_cast<size_t>(i)] = '0';
      if (i >= 0) {
        ++result.digits[static_cast<size_t>(i)];
      } else {
        // The carry ran past the first digit, or no digit was kept. 9.996 to two decimals goes
        // from "999" to "1000" with exponent 2, so 10.00; 0.5 to none goes from "" to "1" with
        // exponent 1.
        result.digits.insert(result.digits.begin(), '1');
        ++result.exponent;
      }
    }
  }
  while (!result.digits.empty() && result.digits.back() == '0') result.digits.pop_back();
  // Everything was rounded away, so the sign goes too: -0.001 to two decimals prints as 0.00.
  if (result.digits.empty()) {
    result.exponent = 0;
    result.negative = false;
  }
  return result;
}

// The whole digits without a sign, "0" for values below one. A separator goes in wherever the
// number of digits still to come is a multiple of three: 1234567 is split before the 2 and before
// the 5.
std::string IntegerPart(const TDecimal& d, const std::string& thousands) {
  std::string whole;
  if (d.exponent <= 0 || d.digits.empty()) {
    whole = "0";
  } else {
    for (int i = 0; i < d.exponent; ++i) whole += d.DigitAt(i);
  }
  if (thousands.empty()) return whole;
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += thousands;
    grouped += whole[i];
  }
  return grouped;
}

// Expects d already rounded to the same number of decimals, since further digits are simply not
// written. The sign is left to the caller, because currency styles place it differently.
std::string FixedText(const TDecimal& d, int decimals, const std::string& thousands,
                      const TFormatSettings& settings) {
  std::string text = IntegerPart(d, thousands);
  if (decimals > 0) {
    text += settings.DecimalSeparator;
    const int first = d.digits.empty() ? 0 : d.exponent;
    for (int i = 0; i < decimals; ++i) text += d.DigitAt(first + i);
  }
  return text;
}

// min_digits only pads with zeros; a longer exponent is written in full.
std::string ExponentDigits(int exponent, int min_digits, bool plus) {
  std::string digits = std::to_string(std::abs(exponent));
  while (static_cast<int>(digits.size()) < min_digits) digits.insert(digits.begin(), '0');
  const char* sign = exponent < 0 ? "-" : (plus ? "+" : "");
  return sign + digits;
}

// Writes exactly precision digits, padded with zeros, where GeneralText drops trailing zeros.
std::string ExponentText(double value, int precision, int digits,
                         const TFormatSettings& settings) {
  const TDecimal d = ToDecimal(value, precision, false, 0);
  std::string text = d.negative ? "-" : "";
  text += d.DigitAt(0);
  if (precision > 1) {
    text += settings.DecimalSeparator;
    for (int i = 1; i < precision; ++i) text += d.DigitAt(i);
  }
  // Zero has exponent 0 in TDecimal, and subtracting one would print it as E-01.
  const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
  return text + "E" + ExponentDigits(exponent, std::min(digits, 4), true);
}

std::string GeneralText(double value, int precision, int digits,
                        const TFormatSettings& settings) {
  const TDecimal d = ToDecimal(value, precision, false, 0);
  if (d.digits.empty()) return "0";
  std::string text = d.negative ? "-" : "";
  const int count = static_cast<int>(d.digits.size());
  // Judged after rounding. With precision 15, 0.00001 has exponent -4 and stays fixed, 0.000001
  // has exponent -5 and becomes 1E-6, and 1e20 has exponent 21 and becomes 1E20.
  if (d.exponent <= precision && d.exponent > -5) {
    text += IntegerPart(d, std::string());
    if (count > d.exponent) {
      text += settings.DecimalSeparator;
      // For values below 0.1 the loop starts at a negative index, and DigitAt supplies the zeros
      // after the point.
      for (int i = d.exponent; i < count; ++i) text += d.DigitAt(i);
    }
    return text;
  }
  text += d.digits[0];
  if (count > 1) text += settings.DecimalSeparator + d.digits.substr(1);
  return text + "E" + ExponentDigits(d.exponent - 1, std::min(digits, 4), false);
}

// The currency string placed around an amount without its sign.
std::string PlaceCurrency(const std::string& amount, bool negative,
                          const TFormatSettings& settings) {
  const std::string& c = settings.CurrencyString;
  if (!negative) {
    switch (settings.CurrencyFormat) {
      case 1: return amount + c;
      case 2: return c + " " + amount;
      case 3: return amount + " " + c;
      default: return c + amount;
    }
  }
  // The amount comes without a sign, so each style supplies its own minus or parentheses. Values
  // outside 1 to 15 take the plain parentheses of the default.
  switch (settings.NegCurrFormat) {
    case 1: return "-" + c + amount;
    case 2: return c + "-" + amount;
    case 3: return c + amount + "-";
    case 4: return "(" + amount + c + ")";
    case 5: return "-" + amount + c;
    case 6: return amount + "-" + c;
    case 7: return amount + c + "-";
    case 8: return "-" + amount + " " + c;
    case 9: return "-" + c + " " + amount;
    case 10: return amount + " " + c + "-";
    case 11: return c + " " + amount + "-";
    case 12: return c + " -" + amount;
    case 13: return amount + "- " + c;
    case 14: return "(" + c + " " + amount + ")";
    case 15: return "(" + amount + " " + c + ")";
    default: return "(" + c + amount + ")";
  }
}

// Reads an unsigned decimal number of at most max_length digits at text[i].
bool ReadNumber(const std::string& text, size_t& i, int max_length, int& number) {
  const size_t start = i;
  number = 0;
  // Stopping at max_length leaves surplus digits in the text, where the caller's next check meets
  // them. The limit also keeps number far from overflow for the two to four digits asked for here.
  while (i < text.size() && IsDigit(text[i]) && static_cast<int>(i - start) < max_length)
    number = number * 10 + (text[i++] - '0');
  return i > start;
}

// The text must be a time to its very end; apart from blanks, what follows the numbers has to be
// an AM or PM mark.
bool ReadTime(const std::string& text, const TFormatSettings& settings, TDateTime& time) {
  size_t i = 0;
  int hour = 0, minute = 0, second = 0, msec = 0;
  if (!ReadNumber(text, i, 2, hour) || i >= text.size() || text[i] != settings.TimeSeparator)
    return false;
  ++i;
  if (!ReadNumber(text, i, 2, minute)) return false;
  if (i < text.size() && text[i] == settings.TimeSeparator) {
    ++i;
    if (!ReadNumber(text, i, 2, second)) return false;
    if (i < text.size() && text[i] == '.') {
      ++i;
      const size_t start = i;
      if (!ReadNumber(text, i, 3, msec)) return false;
      // The digits are a decimal fraction, not a count of milliseconds: ".5" reads 5 and is scaled
      // twice to 500. A fourth digit would end up in rest and be refused.
      for (size_t k = i - start; k < 3; ++k) msec *= 10;
    }
  }
  const std::string rest = UpperCase(Trim(text.substr(i)));
  if (!rest.empty()) {
    const bool am = rest == UpperCase(settings.TimeAMString) || rest == "AM";
    const bool pm = rest == UpperCase(settings.TimePMString) || rest == "PM";
    if ((!am && !pm) || hour < 1 || hour > 12) return false;
    // The remainder maps hour 12 to 0 first, so 12 AM is 0, 12 PM is 12 and 10 PM is 22.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  return TryEncodeTime(hour, minute, second, msec, time);
}

// yyyy-mm-dd at the start of text; i moves past it.
bool ReadIsoDate(const std::string& text, size_t& i, TDateTime& date) {
  int year = 0, month = 0, day = 0;
  // The year needs exactly four digits, so 31-01-2024 is not taken for this form. i may have moved
  // when this function fails, and the caller has to reset it.
  if (!ReadNumber(text, i, 4, year) || i != 4 || i >= text.size() || text[i] != '-') return false;
  ++i;
  if (!ReadNumber(text, i, 2, month) || i >= text.size() || text[i] != '-') return false;
  ++i;
  if (!ReadNumber(text, i, 2, day)) return false;
  return TryEncodeDate(year, month, day, date);
}

// Three numbers in the order of the short date format; i moves past them.
bool ReadLocaleDate(const std::string& text, size_t& i, const TFormatSettings& settings,
                    TDateTime& date) {
  // Collects each letter at its first appearance, so "yyyy.mm.dd" gives "ymd". A format lacking
  // one of the three falls back to day, month, year.
  std::string order;
  for (const char c : LowerCase(settings.ShortDateFormat))
    if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) order += c;
  if (order.size() != 3) order = "dmy";
  int parts[3] = {0, 0, 0};
  int lengths[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= text.size() || text[i] != settings.DateSeparator) return false;
      ++i;
    }
    const size_t start = i;
    if (!ReadNumber(text, i, 4, parts[k])) return false;
    lengths[k] = static_cast<int>(i - start);
  }
  int year = 0, month = 0, day = 0;
  for (int k = 0; k < 3; ++k) {
    switch (order[static_cast<size_t>(k)]) {
      case 'd': day = parts[k]; break;
      case 'm': month = parts[k]; break;
      default:
        year = parts[k];
        // The number of digits typed decides, not the value: "31" means 2031 and "87" means 1987,
        // but "0031" stays year 31.
        if (lengths[k] <= 2) year += year < 50 ? 2000 : 1900;
        break;
    }
  }
  return TryEncodeDate(year, month, day, date);
}

}  // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
  // These have no digits for ToDecimal to pick apart, so they must leave before it is reached.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  precision = std::clamp(precision, 1, kMaxDigits);
  digits = std::clamp(digits, 0, kMaxDigits);
  switch (format) {
    case TFloatFormat::ffGeneral: return GeneralText(value, precision, digits, settings);
    case TFloatFormat::ffExponent: return ExponentText(value, precision, digits, settings);
    default: break;
  }
  const TDecimal d = ToDecimal(value, 0, true, digits);
  // Tested after rounding, which can add a whole digit: 999.995 with two decimals and precision 3
  // has exponent 4 here. The fallback rounds the original value afresh and carries neither
  // thousands separators nor the currency string.
  if (d.exponent > precision) return GeneralText(value, precision, 0, settings);
  const std::string thousands =
      format == TFloatFormat::ffFixed ? std::string() : settings.ThousandSeparator;
  const std::string amount = FixedText(d, digits, thousands, settings);
  if (format == TFloatFormat::ffCurrency) return PlaceCurrency(amount, d.negative, settings);
  return d.negative ? "-" + amount : amount;
}

std::string FormatMoney(double amount, const TFormatSettings& settings) {
  // With the highest precision, the scientific form appears only for amounts of more than 18 whole
  // digits.
  return FloatToStrF(amount, TFloatFormat::ffCurrency, kMaxDigits, settings.CurrencyDecimals,
                     settings);
}

bool TryStrToFloat(const std::string& text, double& value, const TFormatSettings& settings) {
  const std::string trimmed = Trim(text);
  std::string plain;  // the number with "." as its separator, for from_chars
  size_t i = 0;
  if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) {
    // A leading plus is dropped because from_chars does not accept one; in the exponent it does,
    // so there it is copied.
    if (trimmed[i] == '-') plain += '-';
    ++i;
  }
  bool mantissa_digit = false;
  bool separator = false;
  for (; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    if (IsDigit(c)) {
      mantissa_digit = true;
      plain += c;
    } else if (c == settings.DecimalSeparator && !separator) {
      separator = true;
      plain += '.';
    } else {
      break;
    }
  }
  // One digit on either side of the separator is enough, so ".5" and "5." pass while "-" and "inf"
  // stop here.
  if (!mantissa_digit) return false;
  if (i < trimmed.size() && (trimmed[i] == 'e' || trimmed[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) plain += trimmed[i++];
    const size_t start = i;
    while (i < trimmed.size() && IsDigit(trimmed[i])) plain += trimmed[i++];
    if (i == start) return false;
  }
  // Catches whatever the scan stopped at, such as the x in "0x10" or a thousands separator.
  if (i != trimmed.size()) return false;
  double result = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
  // A number too large for a double, such as 1e999, is reported as an error here. value is
  // assigned only after this check, so a failure leaves it alone.
  if (error != std::errc() || end != plain.data() + plain.size()) return false;
  value = result;
  return true;
}

bool TryStrToDateTime(const std::string& text, TDateTime& value,
                      const TFormatSettings& settings) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  TDateTime time = 0;
  // Tried first, because a lone time has no date part; a usual date fails quickly when its first
  // number is not followed by the time separator.
  if (ReadTime(trimmed, settings, time)) {
    value = time;
    return true;
  }
  TDateTime date = 0;
  size_t i = 0;
  bool iso = ReadIsoDate(trimmed, i, date);
  if (!iso) {
    // The attempt at yyyy-mm-dd may have moved i, so the second reading starts over.
    i = 0;
    if (!ReadLocaleDate(trimmed, i, settings, date)) return false;
  }
  if (i < trimmed.size()) {
    const char gap = trimmed[i];
    if (gap != ' ' && !(iso && gap == 'T')) return false;
    // The trim allows several blanks between date and time. The text was trimmed at its end, so a
    // gap here means something follows, and it must be a valid time.
    if (!ReadTime(Trim(trimmed.substr(i + 1)), settings, time)) return false;
  }
  // In a negative TDateTime the fraction still counts the time of day forwards, so day -2 at 06:00
  // is -2.25 and not -1.75.
  value = date < 0 ? date - time : date + time;
  return true;
}
