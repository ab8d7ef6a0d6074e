// Variant values of the dataset layer: construction, conversions between the kinds, the
// text forms of numbers and date-times, and comparison. Nothing here knows about fields or
// datasets; fields, parameters and the engine build on it.
#include "platform/db/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/format.h"

namespace {

// Converts, compares and combines values of several kinds. A Variant's type tag selects the member
// that holds its value; the As methods switch on that tag, hand strings to the text parsers and
// end in CannotConvert when no conversion exists. An empty variant converts to zero, false or an
// empty string, while Null and arrays raise EVariantError. Comparison and arithmetic first choose
// a common kind from both tags and then go through the same conversions, so unreadable text raises
// there as well. Number and date texts are written in forms that the parsers here read back.
[[noreturn]] void CannotConvert(TVarType from, const char* to) {
  throw EVariantError(Format("Could not convert variant of type (%s) into type (%s)",
                             VarTypeName(from).c_str(), to));
}

// Booleans and dates count as numbers, so VarCompareValue can set them against any other number.
bool IsNumeric(TVarType type) {
  return type == TVarType::varBoolean || type == TVarType::varInteger ||
         type == TVarType::varDouble || type == TVarType::varCurrency || type == TVarType::varDate;
}

// The casts matter because isspace is undefined for negative char values. Text of blanks only
// comes back empty.
std::string TrimBlanks(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// The %n stores how many characters were read and is not counted in sscanf's result. Comparing it
// with the length rejects trailing text: "2024-05-06x" yields three numbers but only 10 of 11
// characters.
bool ParseDatePart(const std::string& text, double* days) {
  int y = 0, m = 0, d = 0, used = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%n", &y, &m, &d, &used) != 3 ||
      used != static_cast<int>(text.size()))
    return false;
  TDateTime date = 0;
  if (!TryEncodeDate(y, m, d, date)) return false;
  *days = date;
  return true;
}

// Hours and minutes are required, seconds optional, and milliseconds allowed only after seconds.
// The number after the dot counts milliseconds, matching the three digits DateTimeToText writes,
// so ".250" is 250.
bool ParseTimePart(const std::string& text, double* fraction) {
  int h = 0, n = 0, s = 0, z = 0, used = 0;
  if (std::sscanf(text.c_str(), "%d:%d%n", &h, &n, &used) != 2) return false;
  if (used < static_cast<int>(text.size())) {
    int more = 0;
    if (std::sscanf(text.c_str() + used, ":%d%n", &s, &more) != 1) return false;
    // Each further scan counts from its own start, so its length is added to the total.
    used += more;
    if (used < static_cast<int>(text.size())) {
      if (std::sscanf(text.c_str() + used, ".%d%n", &z, &more) != 1) return false;
      used += more;
    }
  }
  if (used != static_cast<int>(text.size())) return false;
  return TryEncodeTime(h, n, s, z, *fraction);
}

int64_t RoundToInt64(double value, TVarType from) {
  const double rounded = std::nearbyint(value);  // half to even in the default rounding mode
  // Checked before the cast, which is undefined out of range. The lower bound, -2^63, fits an
  // int64_t, but 2^63 does not, hence >= at the top. Halves go to the even neighbour: 2.5 gives 2
  // and 3.5 gives 4.
  if (!std::isfinite(rounded) || rounded < -9.2233720368547758e18 || rounded >= 9.2233720368547758e18)
    CannotConvert(from, "Int64");
  return static_cast<int64_t>(rounded);
}

int CompareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

Variant::Variant(bool value) : type_(TVarType::varBoolean), bool_(value) {}
Variant::Variant(int value) : type_(TVarType::varInteger), int_(value) {}
Variant::Variant(int64_t value) : type_(TVarType::varInteger), int_(value) {}
Variant::Variant(double value) : type_(TVarType::varDouble), double_(value) {}
// A null pointer becomes an empty string, not a Null variant. Without this overload a string
// literal would convert to bool, which the language prefers over building a std::string.
Variant::Variant(const char* value) : type_(TVarType::varString), string_(value ? value : "") {}
Variant::Variant(std::string value) : type_(TVarType::varString), string_(std::move(value)) {}
Variant::Variant(std::vector<Variant> elements)
    : type_(TVarType::varArray), array_(std::move(elements)) {}

Variant Variant::Null() {
  Variant v;
  v.type_ = TVarType::varNull;
  return v;
}

// Date-times share double_ with the other floating kinds, so only the tag changes.
Variant Variant::FromDateTime(TDateTime value) {
  Variant v(value);
  v.type_ = TVarType::varDate;
  return v;
}

// Keeps four decimals: 1.23456 becomes 12345.6, rounds to 12346 and is stored as 1.2346.
Variant Variant::FromCurrency(double value) {
  Variant v(std::round(value * 10000.0) / 10000.0);
  v.type_ = TVarType::varCurrency;
  return v;
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case TVarType::varEmpty: return false;
    case TVarType::varBoolean: return bool_;
    case TVarType::varInteger: return int_ != 0;
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate: return double_ != 0;
    case TVarType::varString: {
      const std::string text = TrimBlanks(string_);
      // Setting bit 0x20 turns an ASCII capital into its small letter, so the words match in any
      // case.
      if (text.size() == 4 && (text[0] | 0x20) == 't' && (text[1] | 0x20) == 'r' &&
          (text[2] | 0x20) == 'u' && (text[3] | 0x20) == 'e')
        return true;
      if (text.size() == 5 && (text[0] | 0x20) == 'f' && (text[1] | 0x20) == 'a' &&
          (text[2] | 0x20) == 'l' && (text[3] | 0x20) == 's' && (text[4] | 0x20) == 'e')
        return false;
      double number = 0;
      // Other text counts only as a number: "0.0" is false and "2" is true, while "yes" raises an
      // error.
      if (TextToFloat(text, &number)) return number != 0;
      CannotConvert(type_, "Boolean");
    }
    default: CannotConvert(type_, "Boolean");
  }
}

int64_t Variant::AsInt64() const {
  switch (type_) {
    case TVarType::varEmpty: return 0;
    case TVarType::varBoolean: return bool_ ? 1 : 0;
    case TVarType::varInteger: return int_;
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate: return RoundToInt64(double_, type_);
    case TVarType::varString: {
      int64_t whole = 0;
      // Whole numbers are read directly because a double is exact only up to 2^53:
      // "9007199254740993" would lose its last digit. Text such as "2.5" falls through to the
      // rounding path and gives 2.
      if (TextToInt64(string_, &whole)) return whole;
      double number = 0;
      if (TextToFloat(string_, &number)) return RoundToInt64(number, type_);
      CannotConvert(type_, "Int64");
    }
    default: CannotConvert(type_, "Int64");
  }
}

int32_t Variant::AsInteger() const {
  // Tested here so that the error names Integer; AsInt64 would report Int64 as the target.
  if (type_ == TVarType::varNull || type_ == TVarType::varArray) CannotConvert(type_, "Integer");
  const int64_t value = AsInt64();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    CannotConvert(type_, "Integer");
  return static_cast<int32_t>(value);
}

double Variant::AsDouble() const {
  switch (type_) {
    case TVarType::varEmpty: return 0;
    case TVarType::varBoolean: return bool_ ? 1 : 0;
    case TVarType::varInteger: return static_cast<double>(int_);
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate: return double_;
    case TVarType::varString: {
      double number = 0;
      if (TextToFloat(string_, &number)) return number;
      TDateTime moment = 0;
      // Date text fails as a number because strtod stops at the first inner '-' or ':'. It is then
      // read as a moment, so "12:00" gives 0.5.
      if (TextToDateTime(string_, &moment)) return moment;
      CannotConvert(type_, "Double");
    }
    default: CannotConvert(type_, "Double");
  }
}

// Plain numbers in text are taken as day counts: "1.5" is noon on 31 December 1899.
TDateTime Variant::AsDateTime() const {
  if (type_ == TVarType::varString) {
    TDateTime moment = 0;
    if (TextToDateTime(string_, &moment)) return moment;
    double number = 0;
    if (TextToFloat(string_, &number)) return number;
    CannotConvert(type_, "Date");
  }
  if (type_ == TVarType::varNull || type_ == TVarType::varArray) CannotConvert(type_, "Date");
  return AsDouble();
}

double Variant::AsCurrency() const {
  if (type_ == TVarType::varNull || type_ == TVarType::varArray) CannotConvert(type_, "Currency");
  // Rounded to the same four decimals as FromCurrency, so doubles and strings give comparable
  // amounts.
  return std::round(AsDouble() * 10000.0) / 10000.0;
}

// Null raises an error here; VarToStr is the variant of this call that gives an empty string for
// it.
std::string Variant::AsString() const {
  switch (type_) {
    case TVarType::varEmpty: return std::string();
    case TVarType::varBoolean: return bool_ ? "True" : "False";
    case TVarType::varInteger: return Format("%lld", static_cast<long long>(int_));
    case TVarType::varDouble:
    case TVarType::varCurrency: return FloatToText(double_);
    case TVarType::varDate: return DateTimeToText(double_);
    case TVarType::varString: return string_;
    default: CannotConvert(type_, "String");
  }
}

// The reference points into this variant, so it must not be used after the variant is destroyed or
// assigned to.
const std::vector<Variant>& Variant::Elements() const {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  return array_;
}

const Variant& Variant::operator[](int index) const {
  const std::vector<Variant>& elements = Elements();
  // Negative indexes are caught before the cast to size_t would turn them into huge ones.
  if (index < 0 || index >= static_cast<int>(elements.size()))
    throw EVariantError("Variant array index out of bounds");
  return elements[static_cast<size_t>(index)];
}

// Equality is by value across kinds: integer 1 equals double 1.0, and string "1" equals both.
bool Variant::operator==(const Variant& other) const { return VarSameValue(*this, other); }

bool VarIsNull(const Variant& value) { return value.IsNull(); }
bool VarIsEmpty(const Variant& value) { return value.IsEmpty(); }
bool VarIsArray(const Variant& value) { return value.IsArray(); }
bool VarIsNullOrEmpty(const Variant& value) { return value.IsNull() || value.IsEmpty(); }

std::string VarToStr(const Variant& value) {
  return VarIsNullOrEmpty(value) ? std::string() : value.AsString();
}

std::string VarTypeName(TVarType type) {
  switch (type) {
    case TVarType::varEmpty: return "Empty";
    case TVarType::varNull: return "Null";
    case TVarType::varBoolean: return "Boolean";
    case TVarType::varInteger: return "Integer";
    case TVarType::varDouble: return "Double";
    case TVarType::varCurrency: return "Currency";
    case TVarType::varDate: return "Date";
    case TVarType::varString: return "String";
    case TVarType::varArray: return "Array";
  }
  // Reached only for a value outside the listed kinds.
  return "Unknown";
}

Variant VarArrayOf(std::vector<Variant> elements) { return Variant(std::move(elements)); }

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  using R = TVariantRelationship;
  const TVarType ta = a.VarType();
  const TVarType tb = b.VarType();
  // Null equals Null here, unlike in SQL, and empty equals empty, but the two differ from each
  // other and from all other values. They are never ordered.
  if (ta == TVarType::varEmpty || tb == TVarType::varEmpty || ta == TVarType::varNull ||
      tb == TVarType::varNull)
    return ta == tb ? R::vrEqual : R::vrNotEqual;
  // Arrays are either equal, element by element, or not equal; no array is less or greater than
  // another.
  if (ta == TVarType::varArray || tb == TVarType::varArray) {
    if (ta != tb || a.ElementCount() != b.ElementCount()) return R::vrNotEqual;
    for (int i = 0; i < a.ElementCount(); ++i)
      if (VarCompareValue(a[i], b[i]) != R::vrEqual) return R::vrNotEqual;
    return R::vrEqual;
  }
  int order = 0;
  if (ta == TVarType::varString && tb == TVarType::varString) {
    // Compares bytes, so case matters and "10" comes before "9".
    const int c = a.AsString().compare(b.AsString());
    order = c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else if (ta == TVarType::varInteger && tb == TVarType::varInteger) {
    // Kept apart from the double path, where integers beyond 2^53 could look equal though they
    // differ.
    order = a.AsInt64() < b.AsInt64() ? -1 : (a.AsInt64() > b.AsInt64() ? 1 : 0);
  } else if (IsNumeric(ta) || IsNumeric(tb)) {
    // A string facing a number is converted, so "10" is greater than 9, and "abc" against a number
    // throws instead of reporting a difference.
    order = CompareNumbers(a.AsDouble(), b.AsDouble());
  }
  return order < 0 ? R::vrLessThan : (order > 0 ? R::vrGreaterThan : R::vrEqual);
}

bool VarSameValue(const Variant& a, const Variant& b) {
  return VarCompareValue(a, b) == TVariantRelationship::vrEqual;
}

namespace {

enum class ArithmeticOp { kAdd, kSub, kMul, kDiv };

// Null is tested first, so it wins even over an array. After that the operand kinds choose between
// joining strings, exact integers, dates, currency and plain doubles.
Variant Arithmetic(const Variant& a_in, const Variant& b_in, ArithmeticOp op) {
  using K = TVarType;
  if (a_in.IsNull() || b_in.IsNull()) return Variant::Null();
  if (a_in.IsArray() || b_in.IsArray())
    throw EVariantError("Invalid variant operation on an array");
  if (a_in.IsEmpty() && b_in.IsEmpty()) return Variant();
  // Unassigned takes the neutral value of the other operand's kind.
  auto neutral = [](const Variant& other) {
    // Empty plus "ab" gives "ab" and empty plus 5 gives 5. Multiplication uses the same 0, so
    // empty times 5 is 0.
    return other.VarType() == K::varString ? Variant("") : Variant(0);
  };
  const Variant a = a_in.IsEmpty() ? neutral(b_in) : a_in;
  const Variant b = b_in.IsEmpty() ? neutral(a_in) : b_in;
  const K ta = a.VarType();
  const K tb = b.VarType();
  if (ta == K::varString && tb == K::varString) {
    // Only addition joins strings. Other operations read both as numbers, so "2" * "3" is the
    // double 6.
    if (op == ArithmeticOp::kAdd) return Variant(a.AsString() + b.AsString());
  }
  // Division gives a double for integers too: 7 / 2 is 3.5. The divisor is tested after
  // conversion, so the text "0" is caught as well.
  if (op == ArithmeticOp::kDiv) {
    const double divisor = b.AsDouble();
    if (divisor == 0) throw EVariantError("Division by zero");
    return Variant(a.AsDouble() / divisor);
  }
  const bool integers = (ta == K::varInteger || ta == K::varBoolean) &&
                        (tb == K::varInteger || tb == K::varBoolean);
  if (integers) {
    const int64_t x = a.AsInt64();
    const int64_t y = b.AsInt64();
    int64_t result = 0;
    bool overflow = false;
    switch (op) {
      case ArithmeticOp::kAdd: overflow = __builtin_add_overflow(x, y, &result); break;
      case ArithmeticOp::kSub: overflow = __builtin_sub_overflow(x, y, &result); break;
      default: overflow = __builtin_mul_overflow(x, y, &result); break;
    }
    // On overflow the sum is redone in doubles below: the largest int64 plus 1 becomes a double
    // near 9.22e18 instead of wrapping around.
    if (!overflow) return Variant(result);
  }
  const double x = a.AsDouble();
  const double y = b.AsDouble();
  const double result = op == ArithmeticOp::kAdd ? x + y : (op == ArithmeticOp::kSub ? x - y : x * y);
  const bool dates = ta == K::varDate || tb == K::varDate;
  // Two dates subtracted give a number of days; a date plus or minus a number remains a date.
  // Products carry on to the rules below.
  if (dates && op != ArithmeticOp::kMul) {
    if (op == ArithmeticOp::kSub && ta == K::varDate && tb == K::varDate) return Variant(result);
    return Variant::FromDateTime(result);
  }
  if (ta == K::varCurrency || tb == K::varCurrency) {
    // Currency survives only beside kinds other than double and string: currency 1.5 times integer
    // 3 is currency 4.5, but times double 3 is a double.
    if (ta != K::varDouble && tb != K::varDouble && ta != K::varString && tb != K::varString)
      return Variant::FromCurrency(result);
  }
  return Variant(result);
}

}  // namespace

Variant operator+(const Variant& a, const Variant& b) { return Arithmetic(a, b, ArithmeticOp::kAdd); }
Variant operator-(const Variant& a, const Variant& b) { return Arithmetic(a, b, ArithmeticOp::kSub); }
Variant operator*(const Variant& a, const Variant& b) { return Arithmetic(a, b, ArithmeticOp::kMul); }
Variant operator/(const Variant& a, const Variant& b) { return Arithmetic(a, b, ArithmeticOp::kDiv); }
// Subtracting from integer 0 keeps integers, dates and currency in their kind, and Null stays
// Null. The smallest int64 overflows and becomes a double.
Variant operator-(const Variant& a) { return Arithmetic(Variant(0), a, ArithmeticOp::kSub); }

std::string DateTimeToText(TDateTime value) {
  // A value no time stamp holds has no calendar date: its number stands for it.
  if (!DateTimeFitsTimeStamp(value)) return FloatToText(value);
  // Through the time stamp so that a time rounding up to midnight moves to the next day.
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  const int ms = stamp.Time;
  // For 45296789 ms this gives 12 hours, 754 % 60 = 34 minutes and 45296 % 60 = 56 seconds; the
  // remaining 789 is added below as ".789".
  std::string time = Format("%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
  if (ms % 1000 != 0) time += Format(".%03d", ms % 1000);
  const double days = static_cast<double>(stamp.Date) - TTimeStamp::kDateDelta;
  // Day 0 with a time is shown as the time alone, which TextToDateTime reads back as day 0. Day 0
  // at midnight is shown as its date, 1899-12-30.
  if (days == 0 && ms != 0) return time;
  int year = 0, month = 0, day = 0;
  if (!DecodeDate(days, year, month, day)) return FloatToText(value);
  const std::string date = Format("%04d-%02d-%02d", year, month, day);
  return ms == 0 ? date : date + " " + time;
}

// Accepts a date, a time, or both parted by a blank or 'T', and sets *value only on success.
// Before day 0 the fraction is subtracted, as date-times count it: day -2 at 06:00 is -2.25.
bool TextToDateTime(const std::string& raw, TDateTime* value) {
  const std::string text = TrimBlanks(raw);
  size_t split = text.find_first_of(" T");
  double days = 0;
  double fraction = 0;
  if (split == std::string::npos) {
    // Without a separator, a colon marks the text as a time.
    if (text.find(':') != std::string::npos) {
      if (!ParseTimePart(text, &fraction)) return false;
    } else if (!ParseDatePart(text, &days)) {
      return false;
    }
  } else {
    if (!ParseDatePart(text.substr(0, split), &days)) return false;
    if (!ParseTimePart(TrimBlanks(text.substr(split + 1)), &fraction)) return false;
  }
  *value = days < 0 ? days - fraction : days + fraction;
  return true;
}

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Takes the shortest of three precisions that reads back to the same double: 0.1 stays "0.1" at
  // 15 digits, while 0.1 + 0.2 needs 17 and gives "0.30000000000000004".
  for (int precision = 15; precision <= 17; ++precision) {
    std::string text = Format("%.*g", precision, value);
    if (std::strtod(text.c_str(), nullptr) == value) return text;
  }
  return Format("%.17g", value);
}

bool TextToFloat(const std::string& raw, double* value) {
  const std::string text = TrimBlanks(raw);
  // strtod would stop at the end of empty text, which the test below would take for a complete
  // number, 0.
  if (text.empty()) return false;
  // strtod sets errno on a range error but never clears it, so an older ERANGE would reject good
  // text.
  errno = 0;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(number)) return false;
  // strtod also reads hexadecimal and "inf"/"nan" spellings; only decimal numbers count here.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return false;
  *value = number;
  return true;
}

// Reads base 10 only: "010" is 10, and "0x10" fails at the x. "1.5" fails at the dot, which sends
// AsInt64 on to TextToFloat. *value is left alone on failure.
bool TextToInt64(const std::string& raw, int64_t* value) {
  const std::string text = TrimBlanks(raw);
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE) return false;
  *value = number;
  return true;
}
