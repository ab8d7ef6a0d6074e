// Date-time values of the platform core: encoding and decoding of dates and times of day in
// the class library's double (days since 1899-12-30), the Gregorian rules behind them, month
// steps and the date formatter. Every layer above uses these; nothing here knows of Qt.
#include "platform/core/date_time.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/core/format.h"

namespace {

// Days from 0001-01-01 (day 0) to 1899-12-30.
constexpr long kDateDelta = 693594;
// 24 * 60 * 60 * 1000; the time of day is the fraction of a day, so this converts it to
// milliseconds.
constexpr double kMSecsPerDay = 86400000.0;
// First and last whole day of years 1..9999.
constexpr double kMinDate = -693593.0;
// 9999-12-31. DecodeDate refuses values beyond these two bounds, in step with the years
// IsValidDate accepts.
constexpr double kMaxDate = 2958465.0;

// Days since 1970-01-01 of a Gregorian date, and back (civil-day arithmetic).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day falls at the very end, where it shifts no other month.
  y -= m <= 2;
  // Rounds down for negative years too, so that yoe stays within 0..399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. The month becomes 0 for March up to 11 for February, and (153 * month + 2)
  // / 5 gives the days before it: 0, 31, 61 and so on. The -3 wraps in unsigned arithmetic, but
  // the sum comes out right.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306
  // and doe 135080; 4 * 146097 + 135080 is 719468, so the result is 0.
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// Undoes DaysFromCivil step by step, with the same March-based year and eras. It checks no range;
// DecodeDate does that before calling.
void CivilFromDays(long z, int& year, int& month, int& day) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters only on the final day of
  // an era: for doe 146096 the sum is 145999 and the year 399, while without it 146000 / 365 would
  // give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  // Day 306 of the March-based year gives mp 10 and day 306 - 306 + 1 = 1, that is 1 January, and
  // the year then goes up by one again.
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// 1970-01-01 as a TDateTime.
constexpr long kUnixDateDelta = 25569;

}  // namespace

const TFormatSettings& EnglishFormatSettings() {
  // Built once on first use. The date and time separators are not set here and keep what
  // TFormatSettings starts with.
  static const TFormatSettings settings = [] {
    TFormatSettings s;
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    // Sunday comes first because the formatter looks names up with DayOfWeek - 1, and DayOfWeek
    // gives 1 for Sunday.
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    s.ShortDateFormat = "dd/mm/yyyy";
    s.LongDateFormat = "dddd, d mmmm yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    return s;
  }();
  return settings;
}

namespace {

TFormatSettings& DefaultFormats() {
  // A changeable copy, so setting the defaults leaves the English settings as they are. Being
  // local to the function, it is ready even when another file's static initializer asks for it.
  static TFormatSettings settings = EnglishFormatSettings();
  return settings;
}

}  // namespace

const TFormatSettings& DefaultFormatSettings() { return DefaultFormats(); }

// Overwrites the one shared value, so a reference obtained earlier from DefaultFormatSettings
// shows the new settings too.
void SetDefaultFormatSettings(const TFormatSettings& settings) { DefaultFormats() = settings; }

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes kDays below, so it has to be checked first.
  Assert(month >= 1 && month <= 12, "Month out of range", "date_time");
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  // The order of the tests matters: month 13 gives false here before DaysInMonth and its Assert
  // are reached.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // On failure result is left as the caller had it.
  if (!IsValidDate(year, month, day)) return false;
  // Moves the count from 1970-01-01 to 1899-12-30: 1970-01-01 itself becomes 0 + 25569.
  result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                             static_cast<unsigned>(day)) +
                               kUnixDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result))
    throw EConvertError("Invalid argument to date encode");
  return result;
}

bool DecodeDate(TDateTime date, int& year, int& month, int& day) {
  // Cuts towards zero and not down, because before 1899-12-30 the time of day is a fraction
  // pointing away from zero: -1.25 is day -1 at 06:00, not day -2.
  const double whole = std::trunc(date);
  if (!(whole >= kMinDate && whole <= kMaxDate)) {  // also catches NaN
    // Zeros are what the callers that ignore the return value work with, such as YearOf and the
    // formatter.
    year = month = day = 0;
    return false;
  }
  // The conversion to long is defined only because the range was checked above.
  CivilFromDays(static_cast<long>(whole) - kUnixDateDelta, year, month, day);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999)
    return false;
  // The result is at least 0 and below 1: 12:00 gives 43200000 / 86400000 = 0.5. A leap second of
  // 60 has been refused before this.
  result = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime result = 0;
  if (!TryEncodeTime(hour, min, sec, msec, result))
    throw EConvertError("Invalid argument to time encode");
  return result;
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
  // The absolute value makes dates before 1899-12-30 work: -1.25 gives 0.25, which is 06:00. NaN
  // and infinite input both end up as NaN here and are then read as midnight.
  double fraction = std::fabs(time - std::trunc(time));
  if (std::isnan(fraction)) fraction = 0;
  // Rounds to the nearest millisecond, since most times have no exact double and cutting could
  // lose one.
  long ms = std::lround(fraction * kMSecsPerDay);
  // Rounding can reach a full day, which would give hour 24. A fraction of 0.999999999 rounds to
  // 86400000 and is held at 86399999, which is 23:59:59.999.
  if (ms >= static_cast<long>(kMSecsPerDay)) ms = static_cast<long>(kMSecsPerDay) - 1;
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

int DayOfWeek(TDateTime date) {
  // 0001-01-01 (day 1 of the class library's count) was a Monday.
  const long days = static_cast<long>(std::trunc(date)) + kDateDelta;
  // Runs from 1 for Sunday to 7 for Saturday. The double remainder keeps negative counts within
  // 0..6. Date 0 gives 693594 % 7 = 6 and so 7: 1899-12-30 was a Saturday.
  return static_cast<int>(((days % 7) + 7) % 7) + 1;
}

int YearOf(TDateTime date) {
  int y, m, d;
  // The return value is not needed: for a date out of range YearOf gives 0, as do MonthOf and
  // DayOf.
  DecodeDate(date, y, m, d);
  return y;
}

int MonthOf(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return m;
}

int DayOf(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return d;
}

TDateTime DateOf(TDateTime date) { return std::trunc(date); }

void IncAMonth(int& year, int& month, int& day, int months) {
  // Counts months from year 0 with January as 0, so a step over any number of years is one
  // addition. January 2024 less one month is 24287, which is year 2023 and remainder 11, December.
  long total = static_cast<long>(year) * 12 + (month - 1) + months;
  // Rounds down for negative totals as well, which keeps the month computed next within 1..12.
  year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
  month = static_cast<int>(total - static_cast<long>(year) * 12) + 1;
  // Outside years 1..9999 the day is not adjusted, and the caller has to check the result;
  // IncMonth does so through EncodeDate, which throws.
  if (year >= 1 && year <= 9999) {
    const int last = DaysInMonth(year, month);
    // 31 January plus one month becomes the last day of February. Stepping back afterwards does
    // not restore the 31.
    if (day > last) day = last;
  }
}

TDateTime IncMonth(TDateTime date, int months) {
  int y, m, d;
  if (!DecodeDate(date, y, m, d)) throw EConvertError("Invalid argument to date encode");
  IncAMonth(y, m, d, months);
  const TDateTime moved = EncodeDate(y, m, d);
  const TDateTime time = date - std::trunc(date);
  // The time must point away from zero on whichever side the new date lies. 1899-12-15 06:00 is
  // -15.25; one month on, the date is 16 and the result 16.25. Adding the signed -0.25 would give
  // 15.75, 18:00 on the day before.
  return moved >= 0 ? moved + std::fabs(time) : moved - std::fabs(time);
}

TDateTime Now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000);
  // A leap second reported as 60 is held at 59, since EncodeTime throws for seconds above 59.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec < 60 ? local.tm_sec : 59, ms);
}

TDateTime Date() { return std::trunc(Now()); }

namespace {

// Counts how often c repeats at format[i...] (case-insensitive).
size_t RunLength(const std::string& format, size_t i, char c) {
  // Only the format is lowered for the comparison, so c has to be passed in lower case. The result
  // is 0 when the character at i differs.
  size_t n = 0;
  while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == c) ++n;
  return n;
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix) {
  for (size_t k = 0; prefix[k]; ++k) {
    // Text that ends inside the prefix is no match.
    if (at + k >= text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != prefix[k]) return false;
  }
  return true;
}

// True when an am/pm specifier follows position at, making hours run 1..12.
bool UsesTwelveHours(const std::string& format, size_t at) {
  // The caller passes the position after the hour specifier, so a marker standing before the hours
  // leaves them at 0..23.
  for (size_t i = at; i < format.size(); ++i) {
    if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
        StartsWithNoCase(format, i, "ampm"))
      return true;
  }
  return false;
}

// Appends value as printf's "%0<width>d" writes it (width 1: "%d"); the date and time parts
// of every formatted value go through here, so without printf's parsing of a format.
void AppendNumber(std::string& out, int value, int width = 1) {
  // Room for the longest int, a sign and ten digits. to_chars writes no terminating zero, hence
  // the end pointer.
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  const bool negative = value < 0;
  if (negative) out += '-';
  // The length includes the sign, as in printf: -5 with width 4 has length 2, gets two zeros after
  // the sign and becomes "-005".
  if (length < width) out.append(static_cast<size_t>(width - length), '0');
  const char* const first = digits + (negative ? 1 : 0);
  out.append(first, static_cast<size_t>(end - first));
}

// Walks the format once; each branch consumes one specifier or one character and moves i past it.
// Specifiers that stand for a whole locale format call this function again one level deeper and
// append to the same string.
void AppendFormatted(std::string& out, const std::string& format, TDateTime value,
                     const TFormatSettings& s, int depth) {
  if (depth > 2) return;  // a locale format naming itself must not recurse forever
  int year, month, day, hour, min, sec, msec;
  // A date out of range leaves year, month and day at 0, and the branches below have to cope with
  // that.
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
  bool last_was_hour = false;
  size_t i = 0;
  while (i < format.size()) {
    const char raw = format[i];
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    bool hour_now = false;
    // Quoted text is copied without its quotes, and without a closing quote it runs to the end.
    // The continue also skips the hour bookkeeping below, so in hh"h"mm the mm still means
    // minutes.
    if (raw == '"' || raw == '\'') {
      const size_t end = format.find(raw, i + 1);
      const size_t stop = end == std::string::npos ? format.size() : end;
      out.append(format, i + 1, stop - i - 1);
      i = stop == format.size() ? stop : stop + 1;
      continue;
    }
    if (c == 'd') {
      const size_t n = RunLength(format, i, 'd');
      // Day 0 marks a date that could not be decoded; DayOfWeek is not asked then, as it would
      // convert an unchecked value to long.
      const int dow = day ? DayOfWeek(value) : 1;
      switch (n) {
        case 1: AppendNumber(out, day); break;
        case 2: AppendNumber(out, day, 2); break;
        case 3: out += s.ShortDayNames[dow - 1]; break;
        case 4: out += s.LongDayNames[dow - 1]; break;
        // Five letters stand for the short date format and six or more for the long one.
        case 5: AppendFormatted(out, s.ShortDateFormat, value, s, depth + 1); break;
        default: AppendFormatted(out, s.LongDateFormat, value, s, depth + 1); break;
      }
      i += n;
    } else if (c == 'm') {
      const size_t n = RunLength(format, i, 'm');
      if (last_was_hour) {
        AppendNumber(out, min, n == 1 ? 1 : 2);
      } else if (n == 1) {
        AppendNumber(out, month);
      } else if (n == 2) {
        AppendNumber(out, month, 2);
      } else if (month >= 1) {
        out += n == 3 ? s.ShortMonthNames[month - 1] : s.LongMonthNames[month - 1];
      }
      i += n;
    } else if (c == 'y') {
      const size_t n = RunLength(format, i, 'y');
      // One or two letters give two digits, so 1905 becomes 05; three or more give four.
      if (n <= 2)
        AppendNumber(out, year % 100, 2);
      else
        AppendNumber(out, year, 4);
      i += n;
    } else if (c == 'h') {
      const size_t n = RunLength(format, i, 'h');
      int h = hour;
      if (UsesTwelveHours(format, i + n)) {
        // Hours 0 and 12 both become 12, and 13 becomes 1.
        h = hour % 12;
        if (h == 0) h = 12;
      }
      AppendNumber(out, h, n == 1 ? 1 : 2);
      hour_now = true;
      i += n;
    } else if (c == 'n') {
      const size_t n = RunLength(format, i, 'n');
      AppendNumber(out, min, n == 1 ? 1 : 2);
      i += n;
    } else if (c == 's') {
      const size_t n = RunLength(format, i, 's');
      AppendNumber(out, sec, n == 1 ? 1 : 2);
      i += n;
    } else if (c == 'z') {
      const size_t n = RunLength(format, i, 'z');
      // One or two letters write the milliseconds without leading zeros, three or more with three
      // digits: 7 is 7 or 007.
      AppendNumber(out, msec, n < 3 ? 1 : 3);
      i += n;
    } else if (c == 't') {
      const size_t n = RunLength(format, i, 't');
      AppendFormatted(out, n == 1 ? s.ShortTimeFormat : s.LongTimeFormat, value, s, depth + 1);
      i += n;
    } else if (c == 'c') {
      AppendFormatted(out, s.ShortDateFormat, value, s, depth + 1);
      // The time is added only when it is not midnight, so a plain date shows no 00:00:00.
      if (hour || min || sec || msec) {
        out += ' ';
        AppendFormatted(out, s.LongTimeFormat, value, s, depth + 1);
      }
      ++i;
    } else if (StartsWithNoCase(format, i, "am/pm")) {
      const bool pm = hour >= 12;
      // The case of the marker's first letter in the format decides the case of the output. Only
      // the ampm form takes its words from the settings.
      const bool upper = std::isupper(static_cast<unsigned char>(raw));
      out += pm ? (upper ? "PM" : "pm") : (upper ? "AM" : "am");
      i += 5;
    } else if (StartsWithNoCase(format, i, "a/p")) {
      const bool upper = std::isupper(static_cast<unsigned char>(raw));
      out += hour >= 12 ? (upper ? 'P' : 'p') : (upper ? 'A' : 'a');
      i += 3;
    } else if (StartsWithNoCase(format, i, "ampm")) {
      out += hour >= 12 ? s.TimePMString : s.TimeAMString;
      i += 4;
    } else if (raw == '/') {
      // A slash or colon in a format is a placeholder for the separator of the settings; to get
      // the character itself it has to be quoted.
      out += s.DateSeparator;
      ++i;
    } else if (raw == ':') {
      out += s.TimeSeparator;
      ++i;
    } else {
      out += raw;
      ++i;
    }
    // "mm" means minutes only right after an hour specifier (blanks and separators between).
    if (hour_now) {
      // In "hh:mm" the colon leaves this set, so mm gives minutes. In "hh:nn mm" the nn clears it
      // and mm gives the month.
      last_was_hour = true;
    } else if (c == 'd' || c == 'm' || c == 'y' || c == 'n' || c == 's' || c == 'z' ||
               c == 't' || c == 'c' || c == 'a') {
      last_was_hour = false;
    }
  }
}

}  // namespace

std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings) {
  std::string out;
  // An empty format means the general form, the short date with the time when there is one.
  AppendFormatted(out, format.empty() ? "c" : format, value, settings, 0);
  return out;
}

namespace {

// One piece of a date format: a part (kind 'd' the day's number, 'w' the weekday, 'm' the
// month, 'y' the year, 'o' any other specifier) or the text between parts (kind 0).
struct TFormatPiece {
  // The text is kept exactly as written, quotes included, so joining all pieces gives the format
  // back.
  char kind = 0;
  std::string text;
};

// Plain ranges, so the bytes of multi-byte characters do not count as letters whatever the C
// locale is.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<TFormatPiece> FormatPieces(const std::string& format) {
  std::vector<TFormatPiece> pieces;
  const auto text = [&pieces](const std::string& piece) {
    // Neighbouring texts are merged into one piece, so the separator between two parts is one
    // piece and FormatWithoutParts finds it by looking one step to either side.
    if (!pieces.empty() && pieces.back().kind == 0) pieces.back().text += piece;
    else pieces.push_back({0, piece});
  };
  size_t i = 0;
  while (i < format.size()) {
    const char raw = format[i];
    if (raw == '"' || raw == '\'') {
      const size_t end = format.find(raw, i + 1);
      // The quotes stay in the piece here, because the result is used as a format again.
      const size_t stop = end == std::string::npos ? format.size() : end + 1;
      text(format.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (!IsAsciiLetter(raw)) {
      // A suffix written onto a part (letters of another script right after it, as "年")
      // belongs to the part.
      const bool suffix = static_cast<unsigned char>(raw) >= 0x80 && !pieces.empty() &&
                          pieces.back().kind != 0;
      if (suffix) {
        size_t end = i;
        while (end < format.size() && static_cast<unsigned char>(format[end]) >= 0x80) ++end;
        pieces.back().text += format.substr(i, end - i);
        i = end;
        continue;
      }
      text(std::string(1, raw));
      ++i;
      continue;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    const size_t n = RunLength(format, i, c);
    char kind = 'o';
    // One or two letters are the day's number, three or four the weekday name; longer runs stand
    // for a whole date format and count as other.
    if (c == 'd') kind = n <= 2 ? 'd' : (n <= 4 ? 'w' : 'o');
    if (c == 'm' || c == 'y') kind = c;
    pieces.push_back({kind, format.substr(i, n)});
    i += n;
  }
  return pieces;
}

// Format without its parts of the kinds given, each with the text that joined it to the
// parts that stay.
std::string FormatWithoutParts(const std::string& format, const std::string& kinds) {
  std::vector<TFormatPiece> pieces = FormatPieces(format);
  const auto is_text = [&pieces](size_t k) { return k < pieces.size() && pieces[k].kind == 0; };
  // Removes one part per round and searches again from the start, since erasing shifts the
  // positions. Every round erases at least the part it found, so the loop ends.
  for (;;) {
    size_t i = 0;
    while (i < pieces.size() && (pieces[i].kind == 0 || kinds.find(pieces[i].kind) == std::string::npos))
      ++i;
    if (i == pieces.size()) break;
    size_t first = i, last = i;
    // A part with others after it takes the separator that follows: removing the weekday from
    // "dddd, d mmmm" leaves "d mmmm". With nothing but text behind it, the separator in front goes
    // as well.
    if (is_text(i + 1) && i + 2 < pieces.size()) {
      last = i + 1;  // the separator to the next part
    } else {
      // The last part: the text after it ("г." after a year) and the separator before it.
      if (is_text(i + 1)) last = i + 1;
      if (i > 0 && is_text(i - 1)) first = i - 1;
    }
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                 pieces.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  }
  std::string out;
  bool has_part = false;
  for (const TFormatPiece& piece : pieces) {
    out += piece.text;
    has_part = has_part || piece.kind != 0;
  }
  // With no part left the separators alone are useless as a format, and the empty string tells the
  // callers to use their own fallback.
  if (!has_part) return std::string();
  const size_t begin = out.find_first_not_of(' ');
  // At least one part remains at this point and its letters are not blanks, so both searches find
  // a position.
  return out.substr(begin, out.find_last_not_of(' ') - begin + 1);
}

}  // namespace

std::string LongDayMonthFormat(const TFormatSettings& settings) {
  // "dddd, d mmmm yyyy" loses the year and the blank before it and becomes "dddd, d mmmm".
  const std::string format = FormatWithoutParts(settings.LongDateFormat, "y");
  return format.empty() ? "dddd, mmmm d" : format;
}

std::string LongMonthYearFormat(const TFormatSettings& settings) {
  // Both the day's number and the weekday go: "dddd, d mmmm yyyy" first becomes "d mmmm yyyy" and
  // then "mmmm yyyy".
  const std::string format = FormatWithoutParts(settings.LongDateFormat, "dw");
  return format.empty() ? "mmmm yyyy" : format;
}
