/*
 * Checks that locale names turn into the expected date, time, number and money forms, and that
 * installing them reaches text formatting and Qt's fields. The first two tests build settings with
 * FormatSettingsOfLocales and pass them along, leaving the program's defaults alone. The
 * environment test changes the process's own variables and puts them back itself. The last two
 * install forms through TScopedLocaleForms, whose destructor restores the earlier ones, so the
 * fields are made and checked while it lives.
 */
#include "platform/gui/locale_forms.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/locale_format.h"
#include "platform/gui/locale_forms_test_support.h"

namespace {

// The values make mix-ups visible: day 14 can't be a month, 15:05 tells a 24-hour form from a
// 12-hour one, and minute 5 must be padded.
const TDateTime kMonday = EncodeDate(2026, 12, 14) + EncodeTime(15, 5, 9, 0);

// What a locale's forms make of one moment and of two amounts, and the day its weeks start on.
// The short date shows the year in four digits, whatever the locale's own short form.
struct Case {
  const char* locale;
  int first_day;  // 1 = Sunday
  const char* short_date;
  const char* long_date;
  const char* short_time;
  const char* money;
  const char* negative_money;
};

TEST(LocaleFormsTest, DatesAndMoneyInTheFormsOfALocale) {
  const std::vector<Case> cases = {
      {"de_DE.UTF-8", 2, "14.12.2026", "Montag, 14. Dezember 2026", "15:05", "1.250,50 \xE2\x82\xAC",
       "-1.250,50 \xE2\x82\xAC"},
      {"en_US.UTF-8", 1, "12/14/2026", "Monday, December 14, 2026", "3:05 PM", "$1,250.50",
       "($1,250.50)"},
      {"en_GB", 2, "14/12/2026", "Monday, 14 December 2026", "15:05", "\xC2\xA3" "1,250.50",
       "(\xC2\xA3" "1,250.50)"},
      {"fr_FR.UTF-8", 2, "14/12/2026", "lundi 14 d\xC3\xA9" "cembre 2026", "15:05",
       "1\xE2\x80\xAF" "250,50 \xE2\x82\xAC", "(1\xE2\x80\xAF" "250,50 \xE2\x82\xAC)"},
      {"ja_JP", 1, "2026/12/14", "2026\xE5\xB9\xB4" "12\xE6\x9C\x88" "14\xE6\x97\xA5\xE6\x9C\x88\xE6\x9B\x9C\xE6\x97\xA5",
       "15:05", "\xEF\xBF\xA5" "1,251", "(\xEF\xBF\xA5" "1,251)"},
      // no locale: the English forms
      {"C.UTF-8", 1, "14/12/2026", "Monday, 14 December 2026", "15:05", "$1,250.50", "($1,250.50)"},
      {"", 1, "14/12/2026", "Monday, 14 December 2026", "15:05", "$1,250.50", "($1,250.50)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const TFormatSettings s = FormatSettingsOfLocales({c.locale, c.locale, c.locale});
    // FormatDateTime takes ddddd as the short date, dddddd as the long date and t as the short
    // time.
    EXPECT_EQ(FormatDateTime("ddddd", kMonday, s), c.short_date);
    EXPECT_EQ(s.FirstDayOfWeek, c.first_day);
    EXPECT_EQ(FormatDateTime("dddddd", kMonday, s), c.long_date);
    EXPECT_EQ(FormatDateTime("t", kMonday, s), c.short_time);
    // The half unit makes the decimals visible: two places give 1,250.50, while the yen with none
    // rounds to 1,251.
    EXPECT_EQ(FormatMoney(1250.5, s), c.money);
    EXPECT_EQ(FormatMoney(-1250.5, s), c.negative_money);
    // A date shown in the short form reads back as that date.
    TDateTime back = 0;
    EXPECT_TRUE(TryStrToDateTime(FormatDateTime("ddddd", kMonday, s), back, s));
    EXPECT_EQ(back, EncodeDate(2026, 12, 14));
  }
}

TEST(LocaleFormsTest, EachKindOfFormFollowsItsOwnLocale) {
  // Three different locales show which name a field comes from: day and month names and the date
  // separator from German, the currency string from British, the number separators from French
  // forms.
  const TFormatSettings s = FormatSettingsOfLocales({"de_DE", "en_GB", "fr_FR"});
  // The name arrays count from 0: index 2 is March here, and index 0 below is Sunday.
  EXPECT_EQ(s.LongMonthNames[2], "M\xC3\xA4rz");
  EXPECT_EQ(s.ShortDayNames[0], "So.");
  EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");  // Qt's time zone has no counterpart
  EXPECT_EQ(s.CurrencyString, "\xC2\xA3");
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, "\xE2\x80\xAF");
  EXPECT_EQ(s.DateSeparator, '.');
}

TEST(LocaleFormsTest, EnvironmentNamesTheLocales) {
  struct Env {
    const char* all;
    const char* time;
    const char* monetary;
    const char* numeric;
    const char* lang;
    TLocaleNames names;
  };
  const std::vector<Env> cases = {
      {nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8"}},
      {nullptr, "en_GB", "de_CH", nullptr, "fr_FR", {"en_GB", "de_CH", "fr_FR"}},
      {"C", "en_GB", "de_CH", "nl_NL", "fr_FR", {"C", "C", "C"}},
      {nullptr, nullptr, nullptr, nullptr, nullptr, {"", "", ""}},
  };
  // Same order as the values array in the loop below, which is paired with it by index.
  const char* const variables[] = {"LC_ALL", "LC_TIME", "LC_MONETARY", "LC_NUMERIC", "LANG"};
  std::vector<std::pair<std::string, const char*>> saved;
  for (const char* v : variables) saved.emplace_back(v, std::getenv(v));
  // The texts are copied before the first setenv, which may invalidate the pointers getenv gave.
  // Afterwards those pointers only tell a variable that was set from one that was not.
  std::vector<std::string> kept;
  for (const auto& [name, value] : saved) kept.push_back(value ? value : "");
  for (const Env& e : cases) {
    const char* values[] = {e.all, e.time, e.monetary, e.numeric, e.lang};
    for (int i = 0; i < 5; ++i) {
      if (values[i]) setenv(variables[i], values[i], 1);
      else unsetenv(variables[i]);
    }
    const TLocaleNames names = EnvironmentLocaleNames();
    // A failed EXPECT doesn't end the test, so the loop that restores the variables still runs.
    EXPECT_EQ(names.Dates, e.names.Dates);
    EXPECT_EQ(names.Money, e.names.Money);
    EXPECT_EQ(names.Numbers, e.names.Numbers);
  }
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].second) setenv(variables[i], kept[i].c_str(), 1);
    else unsetenv(variables[i]);
  }
}

// Installed forms reach everything that formats or reads without naming its settings, and
// number fields take amounts typed with the locale's separators.
TEST(LocaleFormsTest, InstalledFormsAreTheDefaultsOfTextAndNumberFields) {
  {
    TScopedLocaleForms german("de_DE.UTF-8");
    EXPECT_EQ(FormatDateTime("ddddd", kMonday), "14.12.2026");
    EXPECT_EQ(FormatMoney(3.5), "3,50 \xE2\x82\xAC");
    double value = 0;
    EXPECT_TRUE(TryStrToFloat("12,5", value));
    EXPECT_EQ(value, 12.5);
    // Made after the install, so that it starts with the German default locale.
    QDoubleSpinBox amount;
    amount.setDecimals(2);
    amount.setRange(-999999999, 999999999);
    amount.setGroupSeparatorShown(true);
    // Writing into the inner line edit and calling interpretText stands for typing: the dot groups
    // thousands and the comma marks the decimals, giving 1250.75.
    amount.findChild<QLineEdit*>()->setText("1.250,75");
    amount.interpretText();
    EXPECT_DOUBLE_EQ(amount.value(), 1250.75);
  }
  // The scope has ended, so the forms from before it are back; the expected texts rely on those
  // being the English ones.
  EXPECT_EQ(FormatDateTime("ddddd", kMonday), "14/12/2026");
  EXPECT_EQ(FormatMoney(3.5), "$3.50");
}

// The date and time fields show and take what the lists show: the short forms of the
// installed locale, the date's year in four digits; their calendars start the week on the
// locale's first day.
TEST(LocaleFormsTest, DateAndTimeFieldsFollowTheInstalledForms) {
  struct FieldCase {
    const char* locale;
    const char* date_format;
    const char* time_format;
    const char* shown_date;
    const char* shown_time;
    const char* typed_date;
    Qt::DayOfWeek first_day;
  };
  // The typed date is 3 February in each locale's own order, so swapping day and month would give
  // 2 March.
  const FieldCase cases[] = {
      {"de_DE.UTF-8", "dd.MM.yyyy", "hh:mm", "14.12.2026", "15:05", "03.02.1980", Qt::Monday},
      {"en_US.UTF-8", "M/d/yyyy", "h:mm AP", "12/14/2026", "3:05 PM", "2/3/1980", Qt::Sunday},
      {"C.UTF-8", "dd/MM/yyyy", "hh:mm", "14/12/2026", "15:05", "03/02/1980", Qt::Sunday},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.locale);
    TScopedLocaleForms forms(c.locale);
    EXPECT_EQ(QtDateTimeFormat(DefaultFormatSettings().ShortDateFormat).toStdString(), c.date_format);
    EXPECT_EQ(QtDateTimeFormat(DefaultFormatSettings().ShortTimeFormat).toStdString(), c.time_format);
    QDateEdit date;
    // Must come before ShowLocaleDates, which sets up the calendar only when the pop-up is on.
    date.setCalendarPopup(true);
    ShowLocaleDates(date);
    date.setDate(QDate(2026, 12, 14));
    EXPECT_EQ(date.text().toStdString(), c.shown_date);
    EXPECT_EQ(date.calendarWidget()->firstDayOfWeek(), c.first_day);
    date.findChild<QLineEdit*>()->setText(c.typed_date);
    date.interpretText();
    EXPECT_EQ(date.date(), QDate(1980, 2, 3));
    QTimeEdit time;
    ShowLocaleTimes(time);
    time.setTime(QTime(15, 5));
    EXPECT_EQ(time.text().toStdString(), c.shown_time);
    QCalendarWidget calendar;
    ShowLocaleCalendar(calendar);
    EXPECT_EQ(calendar.firstDayOfWeek(), c.first_day);
  }
}

}  // namespace
