// Variant: the dataset layer's dynamically typed value. It keeps two kinds of "no value"
// apart: Unassigned (never given a value; converts to 0, "" and False) and Null (the value of
// an empty field; refuses every conversion except VarToStr). Field values, locate keys,
// lookup results and parameters travel as Variants; several values travel as a Variant array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/date_time.h"
#include "platform/db/time_stamp.h"

// A conversion that the value cannot make ("Could not convert variant of type (Null) into
// type (Integer)") or an operation on the wrong kind of Variant.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

enum class TVarType : uint8_t {
  varEmpty,     // Unassigned
  varNull,
  varBoolean,
  varInteger,   // 64-bit signed
  varDouble,
  varCurrency,  // a double with four decimals
  varDate,      // a TDateTime
  varString,    // UTF-8 text
  varArray,     // a list of Variants
};

// Outcome of VarCompareValue. vrNotEqual: the values cannot be ordered (Null or Unassigned
// against a value, or arrays that differ).
enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant {
 public:
  Variant() = default;  // Unassigned
  Variant(bool value);
  Variant(int value);
  Variant(int64_t value);
  Variant(double value);
  Variant(const char* value);
  Variant(std::string value);
  Variant(std::vector<Variant> elements);  // an array

  static Variant Null();
  static Variant Unassigned() { return Variant(); }
  static Variant FromDateTime(TDateTime value);
  static Variant FromCurrency(double value);

  TVarType VarType() const { return type_; }
  bool IsNull() const { return type_ == TVarType::varNull; }
  bool IsEmpty() const { return type_ == TVarType::varEmpty; }
  bool IsArray() const { return type_ == TVarType::varArray; }

  // Conversions. Unassigned gives False / 0 / "" ; Null, arrays and unreadable texts throw
  // EVariantError. Doubles go to integers rounded half to even; out-of-range values throw.
  bool AsBoolean() const;
  int64_t AsInt64() const;
  int32_t AsInteger() const;  // throws when the value does not fit 32 bits
  double AsDouble() const;
  TDateTime AsDateTime() const;
  double AsCurrency() const;  // rounded to four decimals
  // Booleans as "True"/"False", numbers in shortest form, date-times as "yyyy-mm-dd",
  // "hh:nn:ss" or both (parts that are zero are left out).
  std::string AsString() const;

  // REQUIRES: IsArray(), else EVariantError.
  const std::vector<Variant>& Elements() const;
  int ElementCount() const { return IsArray() ? static_cast<int>(array_.size()) : 0; }
  const Variant& operator[](int index) const;

  // Loose equality: Null equals Null, Unassigned equals Unassigned, neither equals a value.
  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }

 private:
  TVarType type_ = TVarType::varEmpty;
  bool bool_ = false;
  int64_t int_ = 0;
  double double_ = 0;  // varDouble, varCurrency, varDate
  std::string string_;
  std::vector<Variant> array_;
};

bool VarIsNull(const Variant& value);
bool VarIsEmpty(const Variant& value);
bool VarIsArray(const Variant& value);
// Null and Unassigned both mean "no value" here.
bool VarIsNullOrEmpty(const Variant& value);
// The text of the value; Null and Unassigned give "".
std::string VarToStr(const Variant& value);
// The type's name in messages: "Empty", "Null", "Boolean", "Integer", "Double", "Currency",
// "Date", "String", "Array".
std::string VarTypeName(TVarType type);
// Builds an array Variant.
Variant VarArrayOf(std::vector<Variant> elements);

// Compares two values. Numbers (booleans, integers, doubles, currency, dates) compare by
// value; two texts compare byte-wise; a text against a number is read as a number (throws
// EVariantError when it is none). Null = Null and Unassigned = Unassigned are vrEqual; either
// against anything else is vrNotEqual. Arrays are vrEqual when all elements are, else
// vrNotEqual.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
// VarCompareValue(a, b) == vrEqual.
bool VarSameValue(const Variant& a, const Variant& b);

// Arithmetic. Null in either operand gives Null; Unassigned counts as 0 (or "" next to a
// text) and two Unassigned give Unassigned. Two texts concatenate under +; a text next to a
// number is read as a number. Integers stay integers (a result past 64 bits becomes a double),
// currency stays currency, a date plus or minus a number stays a date, a date minus a date is
// a double. Division always gives a double; dividing by zero throws EVariantError
// "Division by zero". Arrays throw EVariantError.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);

// Text forms shared with the fields: date-times as the Variant writes them, and the reverse
// (accepts "yyyy-mm-dd", "hh:nn[:ss[.zzz]]" or both, separated by a blank or 'T'; returns false
// on anything else).
std::string DateTimeToText(TDateTime value);
bool TextToDateTime(const std::string& text, TDateTime* value);
// Shortest text that reads back to the same double ("1.5", "0.1", "1e+20").
std::string FloatToText(double value);
// Reads a whole text (blanks around allowed) as a number; false when it is none.
bool TextToFloat(const std::string& text, double* value);
bool TextToInt64(const std::string& text, int64_t* value);
