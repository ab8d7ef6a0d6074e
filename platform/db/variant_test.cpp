/*
 * Checks the Variant's conversions, comparisons, arithmetic, arrays and number texts, then the
 * time stamps that date-times are split into. Much of it is table-driven: a row holds an input and
 * its expected outcome, one loop runs the rows, and SCOPED_TRACE puts the row's name or value into
 * a failure. Refusals are expected as EVariantError from Variants and as EConvertError from
 * date-times. The time stamp tests work on plain doubles and hold the fast native conversion
 * against the slow one bit for bit.
 */
#include "platform/db/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iomanip>
#include <random>
#include <vector>

namespace {

// One conversion case: what a value gives, or that it refuses.
struct ConversionCase {
  const char* name;
  Variant value;
  // Picks the conversion for the row. It returns text, so rows about booleans, integers, doubles
  // and dates can share one expected column.
  std::function<std::string(const Variant&)> convert;
  const char* expected;  // nullptr: the conversion throws EVariantError
};

// These helpers make each conversion comparable as text. Bool writes lower-case "true", which
// keeps it apart from AsString's "True", and the floating-point ones go through FloatToText, so a
// row expects the shortest form, "7" and not "7.0".
std::string Str(const Variant& v) { return v.AsString(); }
std::string Int(const Variant& v) { return std::to_string(v.AsInt64()); }
std::string Dbl(const Variant& v) { return FloatToText(v.AsDouble()); }
std::string Bool(const Variant& v) { return v.AsBoolean() ? "true" : "false"; }
// Gives the date as its day number rather than as calendar text: "1899-12-31" is day 1 and noon on
// 2000-01-01 is 36526.5.
std::string AsDateText(const Variant& v) { return FloatToText(v.AsDateTime()); }
std::string Cur(const Variant& v) { return FloatToText(v.AsCurrency()); }

}  // namespace

TEST(VariantTest, ConversionsFollowTheTable) {
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and the text "12.5" likewise
  // gives 12. In a negative date the whole part picks the day and the fraction still counts
  // forward from midnight: -1.25 is day -1, 1899-12-29, at 06:00.
  const ConversionCase cases[] = {
      {"unassigned to string", Variant(), Str, ""},
      {"unassigned to integer", Variant(), Int, "0"},
      {"unassigned to double", Variant(), Dbl, "0"},
      {"unassigned to boolean", Variant(), Bool, "false"},
      {"unassigned to date", Variant(), AsDateText, "0"},
      {"null to string", Variant::Null(), Str, nullptr},
      {"null to integer", Variant::Null(), Int, nullptr},
      {"null to double", Variant::Null(), Dbl, nullptr},
      {"null to boolean", Variant::Null(), Bool, nullptr},
      {"null to date", Variant::Null(), AsDateText, nullptr},
      {"null to currency", Variant::Null(), Cur, nullptr},
      {"true to string", Variant(true), Str, "True"},
      {"false to integer", Variant(false), Int, "0"},
      {"true to integer", Variant(true), Int, "1"},
      {"integer to string", Variant(-42), Str, "-42"},
      {"integer to double", Variant(7), Dbl, "7"},
      {"zero to boolean", Variant(0), Bool, "false"},
      {"non-zero to boolean", Variant(-3), Bool, "true"},
      {"double to string", Variant(0.1), Str, "0.1"},
      {"double to integer rounds half to even (up)", Variant(2.5), Int, "2"},
      {"double to integer rounds half to even (down)", Variant(3.5), Int, "4"},
      {"negative double to integer", Variant(-1.6), Int, "-2"},
      {"huge double to integer", Variant(1e30), Int, nullptr},
      {"string number to integer", Variant("  123 "), Int, "123"},
      {"string fraction to integer", Variant("12.5"), Int, "12"},
      {"string to double", Variant("-0.25"), Dbl, "-0.25"},
      {"text to integer", Variant("abc"), Int, nullptr},
      {"hex text is no number", Variant("0x10"), Dbl, nullptr},
      {"empty text to integer", Variant(""), Int, nullptr},
      {"string True to boolean", Variant("true"), Bool, "true"},
      {"string False to boolean", Variant("FALSE"), Bool, "false"},
      {"string number to boolean", Variant("2"), Bool, "true"},
      {"text to boolean", Variant("maybe"), Bool, nullptr},
      {"date text to date", Variant("1899-12-31"), AsDateText, "1"},
      {"date-time text to date", Variant("2000-01-01 12:00"), AsDateText, "36526.5"},
      {"time text to date", Variant("06:00:00"), AsDateText, "0.25"},
      {"bad date text", Variant("2001-02-29"), AsDateText, nullptr},
      {"date to string", Variant::FromDateTime(36526.5), Str, "2000-01-01 12:00:00"},
      {"date only to string", Variant::FromDateTime(2), Str, "1900-01-01"},
      {"time only to string", Variant::FromDateTime(0.75), Str, "18:00:00"},
      {"date before 1899 to string", Variant::FromDateTime(-1.25), Str, "1899-12-29 06:00:00"},
      {"currency keeps four decimals", Variant::FromCurrency(1.23456), Str, "1.2346"},
      {"double to currency", Variant(2.00004), Cur, "2"},
      {"array to string", VarArrayOf({1, 2}), Str, nullptr},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.expected) {
      // The left side is a std::string, so this compares characters and not pointers.
      EXPECT_EQ(c.convert(c.value), c.expected);
    } else {
      EXPECT_THROW(c.convert(c.value), EVariantError);
    }
  }
}

TEST(VariantTest, NullConversionNamesBothTypes) {
  try {
    Variant::Null().AsInteger();
    // Reached only when nothing was thrown. FAIL returns from the test, so a conversion that
    // wrongly succeeds cannot pass unnoticed.
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (Integer)");
  }
  // 5000000000 fits 64 bits but is above 2147483647, so the narrowing must throw rather than wrap.
  // The braces select the int64_t constructor.
  EXPECT_THROW(Variant(int64_t{5000000000}).AsInteger(), EVariantError);
}

TEST(VariantTest, NullAndUnassignedStayApart) {
  const Variant null = Variant::Null();
  const Variant empty;
  EXPECT_TRUE(VarIsNull(null));
  EXPECT_FALSE(VarIsEmpty(null));
  EXPECT_TRUE(VarIsEmpty(empty));
  EXPECT_FALSE(VarIsNull(empty));
  EXPECT_TRUE(VarIsNullOrEmpty(null) && VarIsNullOrEmpty(empty));
  EXPECT_EQ(VarToStr(null), "");
  EXPECT_EQ(VarToStr(empty), "");
  // Both give "" as text, yet they must not compare equal; code that treats them alike has to ask
  // VarIsNullOrEmpty.
  EXPECT_FALSE(null == empty);
  EXPECT_TRUE(null == Variant::Null());
  EXPECT_TRUE(empty == Variant());
}

// The large integers are 2^53 + 1 and 2^53. A double cannot hold the first and would round it to
// the second, so vrGreaterThan proves that two integers are compared as integers. "Smith" sorts
// before "smith" because the byte of 'S' is smaller.
TEST(VariantTest, ComparisonsFollowTheTable) {
  using R = TVariantRelationship;
  struct Case {
    const char* name;
    Variant a;
    Variant b;
    R expected;
  } cases[] = {
      {"null = null", Variant::Null(), Variant::Null(), R::vrEqual},
      {"unassigned = unassigned", Variant(), Variant(), R::vrEqual},
      {"null vs unassigned", Variant::Null(), Variant(), R::vrNotEqual},
      {"null vs value", Variant::Null(), Variant(0), R::vrNotEqual},
      {"value vs null", Variant(""), Variant::Null(), R::vrNotEqual},
      {"unassigned vs zero", Variant(), Variant(0), R::vrNotEqual},
      {"integers", Variant(1), Variant(2), R::vrLessThan},
      {"large integers keep precision", Variant(int64_t{9007199254740993}),
       Variant(int64_t{9007199254740992}), R::vrGreaterThan},
      {"integer vs double", Variant(2), Variant(2.0), R::vrEqual},
      {"double vs date", Variant(1.5), Variant::FromDateTime(1.5), R::vrEqual},
      {"boolean vs integer", Variant(true), Variant(1), R::vrEqual},
      {"strings byte-wise", Variant("Smith"), Variant("smith"), R::vrLessThan},
      {"equal strings", Variant("abc"), Variant("abc"), R::vrEqual},
      {"text number vs number", Variant("10"), Variant(9), R::vrGreaterThan},
      {"equal arrays", VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), R::vrEqual},
      {"different arrays", VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), R::vrNotEqual},
      {"array vs scalar", VarArrayOf({1}), Variant(1), R::vrNotEqual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.expected);
  }
  // Stands outside the table because a row can only expect a relationship, not an exception.
  EXPECT_THROW(VarCompareValue(Variant("abc"), Variant(1)), EVariantError);
}

TEST(VariantTest, ArithmeticFollowsTheTable) {
  struct Case {
    const char* name;
    // Computed while the table is being built, so an operator that throws ends the test before the
    // loop runs and without a row name.
    Variant result;
    // Checked apart from the text, which cannot tell the types apart: "10" + 5 gives "15" as a
    // double, and an integer 15 would read the same.
    TVarType type;
    const char* text;  // the result's AsString, "" for Null and Unassigned
  } cases[] = {
      {"int + int", Variant(2) + Variant(3), TVarType::varInteger, "5"},
      {"int - int", Variant(2) - Variant(3), TVarType::varInteger, "-1"},
      {"int * int", Variant(4) * Variant(3), TVarType::varInteger, "12"},
      {"int / int is real", Variant(7) / Variant(2), TVarType::varDouble, "3.5"},
      {"overflow becomes double", Variant(INT64_MAX) + Variant(1), TVarType::varDouble,
       "9.223372036854776e+18"},
      {"int + double", Variant(1) + Variant(0.5), TVarType::varDouble, "1.5"},
      {"text + text concatenates", Variant("ab") + Variant("cd"), TVarType::varString, "abcd"},
      {"text + number adds", Variant("10") + Variant(5), TVarType::varDouble, "15"},
      {"null + int", Variant::Null() + Variant(1), TVarType::varNull, ""},
      {"int * null", Variant(1) * Variant::Null(), TVarType::varNull, ""},
      {"unassigned + int counts 0", Variant() + Variant(4), TVarType::varInteger, "4"},
      {"text + unassigned counts empty", Variant("x") + Variant(), TVarType::varString, "x"},
      {"unassigned + unassigned", Variant() + Variant(), TVarType::varEmpty, ""},
      {"date + days", Variant::FromDateTime(1) + Variant(1), TVarType::varDate, "1900-01-01"},
      {"date - date", Variant::FromDateTime(3.5) - Variant::FromDateTime(1), TVarType::varDouble,
       "2.5"},
      {"currency * int", Variant::FromCurrency(1.25) * Variant(3), TVarType::varCurrency, "3.75"},
      {"negation", -Variant(5), TVarType::varInteger, "-5"},
      {"negated null", -Variant::Null(), TVarType::varNull, ""},
      {"boolean counts 1", Variant(true) + Variant(1), TVarType::varInteger, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result.VarType(), c.type);
    // VarToStr and not AsString, because AsString throws on the Null results.
    EXPECT_EQ(VarToStr(c.result), c.text);
  }
  EXPECT_THROW(Variant(1) / Variant(0), EVariantError);
  // Only + joins two texts; the other operators need numbers, and "a" is none.
  EXPECT_THROW(Variant("a") - Variant("b"), EVariantError);
  EXPECT_THROW(Variant("a") * Variant(2), EVariantError);
  EXPECT_THROW(VarArrayOf({1}) + Variant(1), EVariantError);
}

TEST(VariantTest, ArraysHoldTheirElements) {
  const Variant values = VarArrayOf({Variant("Smith"), Variant::Null(), Variant(3)});
  ASSERT_TRUE(values.IsArray());
  ASSERT_EQ(values.ElementCount(), 3);
  EXPECT_EQ(values[0].AsString(), "Smith");
  EXPECT_TRUE(values[1].IsNull());
  // The valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_THROW(values[3], EVariantError);
  EXPECT_THROW(Variant(1).Elements(), EVariantError);
}

TEST(VariantTest, FloatTextIsShortestAndReadsBack) {
  // The last value is a date-time, one second before midnight on 2000-01-01, whose fraction needs
  // many digits.
  for (double value : {0.1, 1.0 / 3.0, 123456789.125, -2.5e-10, 1e20, 36526.999988425923}) {
    SCOPED_TRACE(value);
    double back = 0;
    ASSERT_TRUE(TextToFloat(FloatToText(value), &back));
    // Exact equality on purpose: a text that loses even the last bit fails.
    EXPECT_EQ(back, value);
  }
  // Reading back alone would also pass with 17 digits for every number; this pins down that the
  // text is short.
  EXPECT_EQ(FloatToText(1.5), "1.5");
}

// Date is the day number plus 693594 and Time the milliseconds since midnight. For -1.25 the whole
// part gives 693594 - 1 = 693593 and the fraction 0.25 gives 21600000, which is 06:00.
TEST(TimeStampTest, DateTimesSplitIntoDaysAndMilliseconds) {
  struct Case {
    double value;
    int32_t date;
    int32_t time;
  } cases[] = {
      {0, 693594, 0},           {1.5, 693595, 43200000},   {-1.25, 693593, 21600000},
      {36526.75, 730120, 64800000}, {0.99999999999, 693595, 0},  // rounds into the next day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const TTimeStamp stamp = DateTimeToTimeStamp(c.value);
    EXPECT_EQ(stamp.Date, c.date);
    EXPECT_EQ(stamp.Time, c.time);
    // Leaves out the row that rounds into the next day: its stamp has time 0 though the value is
    // not whole, so the way back gives 1 and not 0.99999999999.
    if (c.time != 0 || c.value == std::trunc(c.value)) {
      EXPECT_DOUBLE_EQ(TimeStampToDateTime(stamp), c.value);
    }
  }
  TTimeStamp stamp;
  // The braces fill Time first and Date second.
  ASSERT_TRUE(MSecsToTimeStamp(TimeStampToMSecs({43200000, 693595}), &stamp));
  EXPECT_EQ(stamp.Date, 693595);
  EXPECT_EQ(stamp.Time, 43200000);
  EXPECT_FALSE(MSecsToTimeStamp(-1, &stamp));
  // The stamp held 693595 before the refused call, so this shows that a failure clears the output
  // instead of leaving the old date.
  EXPECT_EQ(stamp.Date, 0);
  EXPECT_FALSE(MSecsToTimeStamp(NAN, &stamp));
}

// A date, time or date-time field shows a stored date-time as its native data carries it:
// the shortcuts for whole days, times of day and date-times of the years people use give the
// same bits as the way through the native data, and refuse what that refuses.
TEST(TimeStampTest, DateTimeThroughNativeIsTheNativeRoundTrip) {
  // The reference way: writes the value as native data of the type and reads it back.
  auto through_native = [](TFieldType type, double value) {
    uint8_t native[8] = {};
    DateTimeToNativeData(type, value, native);
    return NativeDataToDateTime(type, native);
  };
  // Compares representations, because == would accept -0.0 for 0.0.
  auto bits = [](double value) {
    uint64_t out;
    std::memcpy(&out, &value, 8);
    return out;
  };
  const double first = 1 - TTimeStamp::kDateDelta;
  // Edge values picked by hand: both zeros, the first and last days a stamp holds, halves of a
  // millisecond where rounding tips over, and values just below midnight. 1.0 - 1e-17 is exactly
  // 1.0 as a double.
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 46000.0, 46000.25, first, first + 0.5,
                                1e8, 1e8 + 1, -0.5, -1.25, 0.25, 0.5, 1.0 / 3.0, 0.99999999999,
                                0.9999999, 1.0 - 1e-17, 5e-324, 1.5 / 86400000.0,
                                0.5 / 86400000.0, 2147483647.0 - TTimeStamp::kDateDelta,
                                3e6, 3e6 - 1e-9, 2999999.9999999995, 2958465.99999999};
  // The fixed seed repeats the same sequence, so a failure can be reproduced.
  std::mt19937_64 random(44);
  for (int k = 0; k < 20000; ++k) {
    const double fraction = std::uniform_real_distribution<double>(0, 1)(random);
    // The cast to int must come before the subtraction: random() is unsigned, and taking 100000
    // from a smaller remainder would wrap. The days run from -100000 to 99999.
    const double day = static_cast<double>(static_cast<int>(random() % 200000) - 100000);
    const double far_day = static_cast<double>(random() % 3000000);
    values.push_back(fraction);
    // Rounds down to a quarter of an hour, 96 to a day: 0.3 becomes 28/96, which is 07:00.
    values.push_back(static_cast<double>(static_cast<int>(fraction * 96)) / 96.0);
    values.push_back(day);
    values.push_back(day + fraction);
    if (k % 4 != 0) continue;
    values.push_back(far_day + fraction);
    values.push_back(far_day + 1 - 1.0 / 172800000.0);  // half a millisecond before midnight
  }
  for (TFieldType type : {ftDate, ftTime, ftDateTime}) {
    for (double value : values) {
      // Seventeen digits identify a double exactly, so the printed value can be fed back in to
      // repeat a failure.
      SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << ", value "
                                      << std::setprecision(17) << value);
      // ASSERT stops at the first mismatch; otherwise one mistake could report tens of thousands
      // of values.
      ASSERT_EQ(bits(DateTimeThroughNative(type, value)), bits(through_native(type, value)));
    }
    for (double value : {first - 1, double(NAN), double(INFINITY), 1e300})
      EXPECT_THROW(DateTimeThroughNative(type, value), EConvertError);
  }
}

TEST(TimeStampTest, DateTimesNoTimeStampHoldsAreRefusedNotWrapped) {
  // Day 1 is 1 January of year 1; the last day is the largest 32-bit day number.
  const double first = 1 - TTimeStamp::kDateDelta;
  // Equals 2146790053, so the 2146790054.0 below is the first day too many.
  const double last = 2147483647.0 - TTimeStamp::kDateDelta;
  EXPECT_EQ(DateTimeToTimeStamp(first).Date, 1);
  // Noon of the last day still fits; the limit applies to the day number, not to the value with
  // its fraction.
  EXPECT_EQ(DateTimeToTimeStamp(last + 0.5).Date, 2147483647);
  EXPECT_EQ(DateTimeToTimeStamp(last + 0.5).Time, 43200000);
  // Doubles of this size lie about 2.4e-7 apart, so last + 0.9999999999999 is already last + 1
  // when it gets here.
  for (double value : {last + 1, 2146790054.0, first - 1, 1e300, -1e300, double(NAN),
                       double(INFINITY), last + 0.9999999999999}) {
    SCOPED_TRACE(value);
    // The query and the conversion must agree: what the one denies, the other refuses by throwing.
    EXPECT_FALSE(DateTimeFitsTimeStamp(value));
    EXPECT_THROW(DateTimeToTimeStamp(value), EConvertError);
    // Shown as the number it is, having no calendar date.
    EXPECT_EQ(Variant::FromDateTime(value).AsString(), FloatToText(value));
  }
}
