// The user's locale forms from Qt's locale data.
#include "platform/gui/locale_forms.h"

#include <QLocale>
#include <QString>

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
  return locale.language() != QLocale::C;
}

bool IsSpace(QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); }

// A date or time format of Qt's as the class library writes it: d dd ddd dddd, m..mmmm for
// months, yy yyyy, h hh, n nn for minutes, s ss, z zzz, ampm or am/pm; texts in double quotes;
// the time zone (t) has no counterpart and is left out with the blanks before it.
std::string ClassLibraryFormat(const QString& format) {
  std::string out;
  const auto quoted = [&out](const QString& text) {
    if (!text.isEmpty()) out += "\"" + text.toStdString() + "\"";
  };
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    qsizetype run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    const int count = static_cast<int>(run);
    const char letter = c.toLatin1();
    switch (letter) {
      case '\'': {
        if (run >= 2) {  // '' is a single quote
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
      case 'y': out += count <= 2 ? "yy" : "yyyy"; break;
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
  const qsizetype point = one.indexOf(money.decimalPoint());
  int decimals = 0;
  if (point >= 0)
    for (qsizetype i = point + 1; i < one.size() && one[i].isDigit(); ++i) ++decimals;
  s.CurrencyDecimals = decimals;
  static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const kNegative[] = {"($1)",  "-$1",  "$-1",   "$1-",   "(1$)",  "-1$",
                                          "1-$",   "1$-",  "-1 $",  "-$ 1",  "1 $-",  "$ 1-",
                                          "$ -1",  "1- $", "($ 1)", "(1 $)"};
  const std::string positive = CurrencyPattern(money, 1.0);
  s.CurrencyFormat = positive.rfind('$', 0) == 0 ? 0 : 1;
  for (int i = 0; i < 4; ++i)
    if (positive == kPositive[i]) s.CurrencyFormat = i;
  const std::string negative = CurrencyPattern(money, -1.0);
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
  s.ShortDateFormat = ClassLibraryFormat(short_date);
  s.LongDateFormat = ClassLibraryFormat(dates.dateFormat(QLocale::LongFormat));
  s.ShortTimeFormat = ClassLibraryFormat(short_time);
  s.LongTimeFormat = ClassLibraryFormat(dates.timeFormat(QLocale::LongFormat));
  s.DateSeparator = SeparatorOf(short_date, '/');
  s.TimeSeparator = SeparatorOf(short_time, ':');
  s.TimeAMString = dates.amText().toStdString();
  s.TimePMString = dates.pmText().toStdString();
}

void ReadNumbers(const QLocale& numbers, TFormatSettings& s) {
  const QString point = numbers.decimalPoint();
  s.DecimalSeparator = point.size() == 1 && point[0].unicode() < 0x80 ? point[0].toLatin1() : '.';
  s.ThousandSeparator = numbers.groupSeparator().toStdString();
}

}  // namespace

TLocaleNames EnvironmentLocaleNames() {
  const std::string all = EnvironmentValue("LC_ALL");
  const std::string lang = EnvironmentValue("LANG");
  const auto pick = [&](const char* category) {
    if (!all.empty()) return all;
    const std::string value = EnvironmentValue(category);
    return value.empty() ? lang : value;
  };
  return {pick("LC_TIME"), pick("LC_MONETARY"), pick("LC_NUMERIC")};
}

TFormatSettings FormatSettingsOfLocales(const TLocaleNames& names) {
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
  SetDefaultFormatSettings(FormatSettingsOfLocales(names));
  QLocale numbers;
  QLocale::setDefault(NamedLocale(names.Numbers, numbers) ? numbers : QLocale::c());
}

void InstallUserLocaleForms() { InstallLocaleForms(EnvironmentLocaleNames()); }
