/*
 * Checks number and date-time text in both directions, mostly through tables run in a loop that
 * names the failing case. Calls without settings use DefaultFormatSettings, and the expected texts
 * rely on it having a point for decimals, "$" for currency and dates with the day first.
 * Continental() supplies a contrasting locale, to show that the separators, the currency placement
 * and the date order come from the settings passed in.
 */
#include "platform/core/locale_format.h"

#include <gtest/gtest.h>

namespace {

// Swaps the roles of point and comma and puts the year first, so code that ignored its settings
// would give a visibly different result.
TFormatSettings Continental() {
  TFormatSettings s = EnglishFormatSettings();
  s.DecimalSeparator = ',';
  s.ThousandSeparator = ".";
  s.CurrencyString = "EUR";
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  s.ShortDateFormat = "yyyy.mm.dd";
  s.DateSeparator = '.';
  return s;
}

}  // namespace

TEST(LocaleFormatTest, FloatToStrFInEveryStyle) {
  using F = TFloatFormat;
  // Several rows sit on an edge: 1234.5 with four digits drops a 5 and becomes 1.235E+03, 9.996
  // carries into a new whole digit, and the last row asks for precision 40 and 99 decimals, which
  // are both cut to 18.
  const struct {
    double value;
    F format;
    int precision, digits;
    const char* want;
  } cases[] = {
      {1234567.891, F::ffNumber, 12, 2, "1,234,567.89"},
      {1234.5, F::ffNumber, 10, 2, "1,234.50"},
      {98765.25, F::ffNumber, 18, 2, "98,765.25"},
      {-1234.5, F::ffFixed, 18, 1, "-1234.5"},
      {0.125, F::ffFixed, 18, 2, "0.13"},      // half away from zero
      {-0.125, F::ffFixed, 18, 2, "-0.13"},
      {-0.001, F::ffFixed, 18, 2, "0.00"},     // no sign on a rounded zero
      {999.995, F::ffFixed, 18, 2, "1000.00"}, // 999.99500000000000455 in binary
      {1.005, F::ffFixed, 18, 2, "1.00"},      // 1.00499999999999989 in binary
      {9.996, F::ffFixed, 18, 2, "10.00"},
      {0.5, F::ffFixed, 18, 0, "1"},
      {123, F::ffNumber, 18, 0, "123"},
      {0, F::ffNumber, 18, 2, "0.00"},
      {0.05, F::ffFixed, 18, 3, "0.050"},
      {1234.5, F::ffExponent, 18, 2, "1.23450000000000000E+03"},
      {1234.5, F::ffExponent, 4, 2, "1.235E+03"},
      {-0.00012, F::ffExponent, 3, 0, "-1.20E-4"},
      {0, F::ffExponent, 3, 2, "0.00E+00"},
      {1234.5, F::ffCurrency, 18, 2, "$1,234.50"},
      {-1234.5, F::ffCurrency, 18, 2, "($1,234.50)"},
      {123456.0, F::ffFixed, 3, 2, "1.23E5"},  // more whole digits than the precision
      {1e20, F::ffGeneral, 15, 0, "1E20"},
      {0.25, F::ffGeneral, 15, 0, "0.25"},
      {0.5, F::ffFixed, 40, 99, "0.500000000000000000"},  // limits
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.want)
        << c.value << " " << static_cast<int>(c.format) << " " << c.precision << ":" << c.digits;
}

TEST(LocaleFormatTest, FloatToStrFFollowsTheLocale) {
  const TFormatSettings s = Continental();
  EXPECT_EQ(FloatToStrF(1234567.891, TFloatFormat::ffNumber, 18, 2, s), "1.234.567,89");
  EXPECT_EQ(FloatToStrF(12.5, TFloatFormat::ffCurrency, 18, 2, s), "12,50 EUR");
  EXPECT_EQ(FloatToStrF(-12.5, TFloatFormat::ffCurrency, 18, 2, s), "-12,50 EUR");
}

TEST(LocaleFormatTest, TryStrToFloat) {
  const struct {
    const char* text;
    bool ok;
    double want;
  } cases[] = {
      {"1234.5", true, 1234.5}, {" -0.25 ", true, -0.25}, {"+3", true, 3},
      {".5", true, 0.5},        {"5.", true, 5},          {"1e3", true, 1000},
      {"2E-2", true, 0.02},     {"", false, 0},           {"-", false, 0},
      {"1,234", false, 0},      {"1.2.3", false, 0},      {"1e", false, 0},
      {"0x10", false, 0},       {"inf", false, 0},        {"12abc", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects -7, so finding it afterwards proves that a refused text left value untouched.
    double value = -7;
    EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.want : -7) << c.text;
  }
  double value = 0;
  EXPECT_TRUE(TryStrToFloat("1,5", value, Continental()));
  EXPECT_EQ(value, 1.5);
  // The point is this locale's thousands separator, which is refused on input rather than skipped.
  EXPECT_FALSE(TryStrToFloat("1.5", value, Continental()));
}

TEST(LocaleFormatTest, TryStrToDateTime) {
  const struct {
    const char* text;
    bool ok;
    TDateTime want;
  } cases[] = {
      {"31/01/2024", true, EncodeDate(2024, 1, 31)},
      {"4/7/31", true, EncodeDate(2031, 7, 4)},
      {"4/7/87", true, EncodeDate(1987, 7, 4)},
      {"2024-01-31", true, EncodeDate(2024, 1, 31)},
      {"2024-01-31 10:30", true, EncodeDate(2024, 1, 31) + EncodeTime(10, 30, 0, 0)},
      {"2024-01-31T10:30:15", true, EncodeDate(2024, 1, 31) + EncodeTime(10, 30, 15, 0)},
      {"31/01/2024 07:05:09.5", true, EncodeDate(2024, 1, 31) + EncodeTime(7, 5, 9, 500)},
      {"10:30", true, EncodeTime(10, 30, 0, 0)},
      {"10:30 PM", true, EncodeTime(22, 30, 0, 0)},
      {"12:00 am", true, 0},
      {"29/02/2023", false, 0},
      {"31/01", false, 0},
      {"01-31-2024", false, 0},
      {"25:00", false, 0},
      {"31/01/2024x", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    TDateTime value = -1;
    EXPECT_EQ(TryStrToDateTime(c.text, value), c.ok) << c.text;
    if (c.ok) {
      // The tolerance is in days, about 0.09 milliseconds. It absorbs the rounding of adding date
      // and time, yet a result one millisecond off would still fail.
      EXPECT_NEAR(value, c.want, 1e-9) << c.text;
    }
  }
  TDateTime value = 0;
  EXPECT_TRUE(TryStrToDateTime("2031.07.04", value, Continental()));
  // An exact comparison works here because no time of day is added to the date.
  EXPECT_EQ(value, EncodeDate(2031, 7, 4));
}
