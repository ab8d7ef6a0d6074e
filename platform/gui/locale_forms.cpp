// The user's locale forms from Qt's locale data.
#include "platform/gui/locale_forms.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The locale a name stands for; false for none (the English forms).
bool NamedLocale(const std::string& name, QLocale& locale) {
  if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return false;
  locale = QLocale(QString::fromStdString(name));
  // QLocale falls back to the C locale for a name it doesn't know, so the language check turns
  // such names away too. The output locale has then been overwritten already, so callers use it
  // only after true.
  return locale.language() != QLocale::C;
}

// No-break and narrow no-break spaces count as blanks, so they come out as ordinary spaces in the
// formats and currency patterns.
bool IsSpace(QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string LowerCaseAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

TLocaleNames& Installed() {
  static TLocaleNames names;
  return names;
}

// A date or time format of Qt's as the class library writes it: d dd ddd dddd, m..mmmm for
// months, yy yyyy (always yyyy with four_digit_year), h hh, n nn for minutes, s ss, z zzz,
// ampm or am/pm; texts in double quotes; the time zone (t) has no counterpart and is left out
// with the blanks before it.
std::string ClassLibraryFormat(const QString& format, bool four_digit_year = false) {
  std::string out;
  const auto quoted = [&out](const QString& text) {
    if (!text.isEmpty()) out += "\"" + text.toStdString() + "\"";
  };
  // Each pass takes one run of equal characters; branches that move i themselves continue past the
  // step at the loop's end. Qt's "dd.MM.yy" with four_digit_year becomes "dd.mm.yyyy", and
  // "HH:mm:ss t" becomes "hh:nn:ss".
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    qsizetype run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    const int count = static_cast<int>(run);
    const char letter = c.toLatin1();
    switch (letter) {
      case '\'': {
        if (run >= 2) {  // '' is a single quote
          // An odd run leaves one quote over, which the next pass reads as the start of a quoted
          // text: for three quotes, run / 2 * 2 steps over two.
          quoted(QString(run / 2, '\''));
          i += run / 2 * 2;
          continue;
        }
        const qsizetype end = format.indexOf('\'', i + 1);
        quoted(format.mid(i + 1, end < 0 ? -1 : end - i - 1));
        i = end < 0 ? format.size() : end + 1;
        continue;
      }
      case 'd': out += std::string(std::min(count, 4), 'd'); break;
      case 'M': out += std::string(std::min(count, 4), 'm'); break;
      case 'y': out += count <= 2 && !four_digit_year ? "yy" : "yyyy"; break;
      case 'h':
      case 'H': out += std::string(std::min(count, 2), 'h'); break;
      case 'm': out += std::string(std::min(count, 2), 'n'); break;
      case 's': out += std::string(std::min(count, 2), 's'); break;
      case 'z': out += count >= 3 ? "zzz" : "z"; break;
      case 't':
        while (!out.empty() && out.back() == ' ') out.pop_back();
        break;
      case 'A':
      case 'a': {
        const bool upper = letter == 'A';
        // "AP" and "ap" are one specifier, as is a lone "A" or "a".
        if (i + 1 < format.size() && format[i + 1].toLower() == QChar('p')) run = 2;
        out += upper ? "ampm" : "am/pm";
        i += run;
        continue;
      }
      default:
        // ASCII letters that are no known field are quoted, so they can't be read as fields later.
        // Other letters, such as the year sign in Japanese formats, go to the branch below and are
        // copied as UTF-8 without quotes.
        if (c.isLetter() && c.unicode() < 0x80) {
          quoted(format.mid(i, run));
        } else {
          for (qsizetype k = 0; k < run; ++k) {
            if (IsSpace(format[i + k])) out += ' ';
            else out += QString(format[i + k]).toStdString();
          }
        }
        break;
    }
    i += run;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The first character of the format that separates two of its fields.
char SeparatorOf(const QString& format, char fallback) {
  // Letters, blanks, quotes and non-ASCII characters are passed over, so "dd.MM.yy" gives '.', and
  // a format with nothing else gives the fallback.
  for (const QChar c : format)
    if (!c.isLetter() && !IsSpace(c) && c != '\'' && c.unicode() < 0x80) return c.toLatin1();
  return fallback;
}

// Qt's currency text of a one-digit amount with the symbol as "$", the amount as "1", the
// minus as "-" and any blank as " ": "1 $", "-$1" ...
std::string CurrencyPattern(const QLocale& money, double amount) {
  QString text = money.toCurrencyString(amount);
  const QString symbol = money.currencySymbol();
  if (!symbol.isEmpty()) text.replace(symbol, "$");
  std::string pattern;
  bool in_amount = false;
  // The digits and decimal point of the amount collapse into a single 1, so "-1,00 €" becomes "-1
  // $". Characters that match no branch are dropped and can't upset the comparison with the tables
  // in ReadMoney.
  for (const QChar c : text) {
    if (c.isDigit() || c == money.decimalPoint()) {
      if (!in_amount) pattern += '1';
      in_amount = true;
      continue;
    }
    in_amount = false;
    if (c == '$' || c == '(' || c == ')') pattern += c.toLatin1();
    else if (c == '-' || c == QChar(0x2212) || c == money.negativeSign()) pattern += '-';
    else if (IsSpace(c)) pattern += ' ';
  }
  return pattern;
}

void ReadMoney(const QLocale& money, TFormatSettings& s) {
  s.CurrencyString = money.currencySymbol().toStdString();
  const QString one = money.toCurrencyString(1.0);
  // Counts the digits after the decimal point of a formatted 1.0: "1,00 €" gives 2, while a
  // currency shown without decimals has no point and gives 0.
  const qsizetype point = one.indexOf(money.decimalPoint());
  int decimals = 0;
  if (point >= 0)
    for (qsizetype i = point + 1; i < one.size() && one[i].isDigit(); ++i) ++decimals;
  s.CurrencyDecimals = decimals;
  // The index in each table is the value stored in the settings, so the order of the entries must
  // stay.
  static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const kNegative[] = {"($1)",  "-$1",  "$-1",   "$1-",   "(1$)",  "-1$",
                                          "1-$",   "1$-",  "-1 $",  "-$ 1",  "1 $-",  "$ 1-",
                                          "$ -1",  "1- $", "($ 1)", "(1 $)"};
  const std::string positive = CurrencyPattern(money, 1.0);
  s.CurrencyFormat = positive.rfind('$', 0) == 0 ? 0 : 1;
  for (int i = 0; i < 4; ++i)
    if (positive == kPositive[i]) s.CurrencyFormat = i;
  const std::string negative = CurrencyPattern(money, -1.0);
  // Even positive formats have the symbol in front, so the fallback is "-$1" (1) for them and
  // "-1$" (5) for the odd ones. For German amounts "1 $" gives 3, and "-1 $" then replaces the
  // fallback 5 with 8.
  s.NegCurrFormat = s.CurrencyFormat % 2 == 0 ? 1 : 5;
  for (int i = 0; i < 16; ++i)
    if (negative == kNegative[i]) s.NegCurrFormat = i;
}

void ReadDates(const QLocale& dates, TFormatSettings& s) {
  for (int month = 1; month <= 12; ++month) {
    s.LongMonthNames[month - 1] = dates.monthName(month, QLocale::LongFormat).toStdString();
    s.ShortMonthNames[month - 1] = dates.monthName(month, QLocale::ShortFormat).toStdString();
  }
  for (int day = 1; day <= 7; ++day) {
    const int qt_day = day == 1 ? 7 : day - 1;  // Qt counts from Monday, the settings from Sunday
    s.LongDayNames[day - 1] = dates.dayName(qt_day, QLocale::LongFormat).toStdString();
    s.ShortDayNames[day - 1] = dates.dayName(qt_day, QLocale::ShortFormat).toStdString();
  }
  const QString short_date = dates.dateFormat(QLocale::ShortFormat);
  const QString short_time = dates.timeFormat(QLocale::ShortFormat);
  // A year in two digits is ambiguous in lists that span a century (anniversaries from 1980
  // on): the short date shows all four, as the class library's own locales do.
  s.ShortDateFormat = ClassLibraryFormat(short_date, true);
  s.LongDateFormat = ClassLibraryFormat(dates.dateFormat(QLocale::LongFormat));
  s.ShortTimeFormat = ClassLibraryFormat(short_time);
  s.LongTimeFormat = ClassLibraryFormat(dates.timeFormat(QLocale::LongFormat));
  s.DateSeparator = SeparatorOf(short_date, '/');
  s.TimeSeparator = SeparatorOf(short_time, ':');
  s.TimeAMString = dates.amText().toStdString();
  s.TimePMString = dates.pmText().toStdString();
  const int first = static_cast<int>(dates.firstDayOfWeek());  // Qt: 1 = Monday .. 7 = Sunday
  s.FirstDayOfWeek = first % 7 + 1;
}

void ReadNumbers(const QLocale& numbers, TFormatSettings& s) {
  const QString point = numbers.decimalPoint();
  // The decimal separator is stored as one character, so one that is longer or outside ASCII falls
  // back to '.'. The thousands separator is kept as a string and may take several bytes, as the
  // narrow no-break space of French does.
  s.DecimalSeparator = point.size() == 1 && point[0].unicode() < 0x80 ? point[0].toLatin1() : '.';
  s.ThousandSeparator = numbers.groupSeparator().toStdString();
}

}  // namespace

TLocaleNames EnvironmentLocaleNames() {
  const std::string all = EnvironmentValue("LC_ALL");
  const std::string lang = EnvironmentValue("LANG");
  // An empty variable counts as unset. With only LANG=fr_FR and LC_TIME=en_GB, dates follow en_GB
  // while money and numbers follow fr_FR; a non-empty LC_ALL overrides them.
  const auto pick = [&](const char* category) {
    if (!all.empty()) return all;
    const std::string value = EnvironmentValue(category);
    return value.empty() ? lang : value;
  };
  return {pick("LC_TIME"), pick("LC_MONETARY"), pick("LC_NUMERIC")};
}

TFormatSettings FormatSettingsOfLocales(const TLocaleNames& names) {
  // Starts from a full copy of the English forms; the readers then overwrite the fields of their
  // own kind, so a kind without a locale keeps its English values.
  TFormatSettings s = EnglishFormatSettings();
  const TFormatSettings& english = EnglishFormatSettings();
  QLocale locale;
  if (NamedLocale(names.Dates, locale)) ReadDates(locale, s);
  if (NamedLocale(names.Money, locale)) ReadMoney(locale, s);
  if (NamedLocale(names.Numbers, locale)) {
    ReadNumbers(locale, s);
  } else {
    s.DecimalSeparator = english.DecimalSeparator;
    s.ThousandSeparator = english.ThousandSeparator;
  }
  return s;
}

void InstallLocaleForms(const TLocaleNames& names) {
  Installed() = names;
  SetDefaultFormatSettings(FormatSettingsOfLocales(names));
  QLocale numbers;
  // A QLocale built without arguments takes this default at that moment, so ones built earlier
  // keep the old locale.
  QLocale::setDefault(NamedLocale(names.Numbers, numbers) ? numbers : QLocale::c());
}

void InstallUserLocaleForms() { InstallLocaleForms(EnvironmentLocaleNames()); }

// The reference follows later installs, so a caller that wants to put these names back must keep a
// copy.
const TLocaleNames& InstalledLocaleNames() { return Installed(); }

QLocale DatesLocale() {
  QLocale locale;
  return NamedLocale(Installed().Dates, locale) ? locale : QLocale::c();
}

QString QtDateTimeFormat(const std::string& format) {
  QString out;
  // A quote inside the text is doubled, so o'clock becomes 'o''clock'. Empty text is skipped
  // because Qt reads a bare '' as a quote sign.
  const auto literal = [&out](const QString& text) {
    if (text.isEmpty()) return;
    QString quoted = text;
    quoted.replace("'", "''");
    out += "'" + quoted + "'";
  };
  bool after_hour = false;  // "m" right after an hour means minutes
  for (size_t i = 0; i < format.size();) {
    const char raw = format[i];
    if (raw == '"' || raw == '\'') {
      const size_t end = format.find(raw, i + 1);
      // An unclosed quote runs to the end of the format; the index then stops at the size instead
      // of one past it.
      const size_t stop = end == std::string::npos ? format.size() : end;
      literal(QString::fromStdString(format.substr(i + 1, stop - i - 1)));
      i = stop == format.size() ? stop : stop + 1;
      continue;
    }
    if (!IsAsciiLetter(raw)) {
      // Separators and other signs stand for themselves; "/" and ":" for the installed ones.
      std::string signs;
      // The signs are gathered as bytes and converted together, because a character outside ASCII
      // takes several bytes in UTF-8 and can't be decoded one byte at a time.
      for (; i < format.size() && !IsAsciiLetter(format[i]) && format[i] != '"' && format[i] != '\''; ++i) {
        const char sign = format[i];
        signs += sign == '/' ? DefaultFormatSettings().DateSeparator
                             : (sign == ':' ? DefaultFormatSettings().TimeSeparator : sign);
      }
      out += QString::fromStdString(signs);
      continue;
    }
    const std::string rest = LowerCaseAscii(format.substr(i, 5));
    if (rest.rfind("am/pm", 0) == 0 || rest.rfind("ampm", 0) == 0) {
      const bool ampm = rest.rfind("ampm", 0) == 0;
      out += ampm || std::isupper(static_cast<unsigned char>(raw)) ? "AP" : "ap";
      i += ampm ? 4 : 5;
      continue;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    size_t run = 1;
    while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == c)
      ++run;
    const int count = static_cast<int>(run);
    switch (c) {
      case 'd': out += QString(std::min(count, 4), 'd'); break;
      case 'm':
        // Separators and quoted text don't clear the flag, so in "hh:mm" the mm stays minutes,
        // while in "dd/mm/yyyy" it becomes MM for the month.
        out += after_hour ? QString(std::min(count, 2), 'm') : QString(std::min(count, 4), 'M');
        break;
      case 'y': out += count <= 2 ? "yy" : "yyyy"; break;
      case 'h': out += QString(std::min(count, 2), 'h'); break;
      case 'n': out += QString(std::min(count, 2), 'm'); break;
      case 's': out += QString(std::min(count, 2), 's'); break;
      case 'z': out += count >= 3 ? "zzz" : "z"; break;
      default: literal(QString::fromStdString(format.substr(i, run))); break;
    }
    after_hour = c == 'h';
    i += run;
  }
  return out;
}

void ShowLocaleCalendar(QCalendarWidget& calendar) {
  // The first day is set after the locale and taken from the settings, because the C locale from
  // DatesLocale also stands for the English forms, whose week starts on Sunday.
  calendar.setLocale(DatesLocale());
  const int first = DefaultFormatSettings().FirstDayOfWeek;  // 1 = Sunday
  calendar.setFirstDayOfWeek(static_cast<Qt::DayOfWeek>(first == 1 ? 7 : first - 1));
}

void ShowLocaleDates(QDateTimeEdit& edit) {
  edit.setLocale(DatesLocale());
  edit.setDisplayFormat(QtDateTimeFormat(DefaultFormatSettings().ShortDateFormat));
  // Qt gives a calendar only while the pop-up is on and the format has a date section, so the
  // format is set first. With the pop-up off the field's calendar is left alone.
  if (edit.calendarPopup() && edit.calendarWidget() != nullptr)
    ShowLocaleCalendar(*edit.calendarWidget());
}

void ShowLocaleTimes(QDateTimeEdit& edit) {
  edit.setLocale(DatesLocale());
  edit.setDisplayFormat(QtDateTimeFormat(DefaultFormatSettings().ShortTimeFormat));
}
