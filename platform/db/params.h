// TParams: the named parameters of a statement or stored procedure, each a Variant value
// with a declared field type and direction.
#pragma once

#include <string>
#include <vector>

#include "platform/db/field.h"
#include "platform/db/field_type.h"
#include "platform/db/variant.h"

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  TParam() = default;
  TParam(std::string name, TFieldType type, TParamType param_type)
      : name_(std::move(name)), data_type_(type), param_type_(param_type) {}

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType type) { data_type_ = type; }
  TParamType ParamType() const { return param_type_; }
  void SetParamType(TParamType type) { param_type_ = type; }
  // A value was assigned (Clear also counts as assigning Null).
  bool Bound() const { return bound_; }
  void SetBound(bool value) { bound_ = value; }

  // Unassigned until a value is given.
  const Variant& Value() const { return value_; }
  // Stores value; an unknown DataType is taken from the value's kind.
  void SetValue(const Variant& value);
  bool IsNull() const { return VarIsNullOrEmpty(value_); }
  void Clear();
  // Takes field's name, type and value; Bound is left as it was (a parameter filled from a
  // master field stays unbound).
  void AssignField(const TField& field);

  // Typed setters also set DataType; getters convert the value (Null gives "", 0, False).
  std::string AsString() const { return VarToStr(value_); }
  void SetAsString(const std::string& value) { Assign(ftString, Variant(value)); }
  int32_t AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
  void SetAsInteger(int32_t value) { Assign(ftInteger, Variant(value)); }
  double AsFloat() const { return IsNull() ? 0 : value_.AsDouble(); }
  void SetAsFloat(double value) { Assign(ftFloat, Variant(value)); }
  bool AsBoolean() const { return IsNull() ? false : value_.AsBoolean(); }
  void SetAsBoolean(bool value) { Assign(ftBoolean, Variant(value)); }
  TDateTime AsDateTime() const { return IsNull() ? 0 : value_.AsDateTime(); }
  void SetAsDateTime(TDateTime value) { Assign(ftDateTime, Variant::FromDateTime(value)); }
  void SetAsDate(TDateTime value) { Assign(ftDate, Variant::FromDateTime(value)); }
  void SetAsTime(TDateTime value) { Assign(ftTime, Variant::FromDateTime(value)); }
  double AsCurrency() const { return IsNull() ? 0 : value_.AsCurrency(); }
  void SetAsCurrency(double value) { Assign(ftCurrency, Variant::FromCurrency(value)); }
  void SetAsMemo(const std::string& value) { Assign(ftMemo, Variant(value)); }
  void SetAsBlob(const std::string& value) { Assign(ftBlob, Variant(value)); }

 private:
  void Assign(TFieldType type, const Variant& value);

  std::string name_;
  TFieldType data_type_ = ftUnknown;
  TParamType param_type_ = TParamType::ptUnknown;
  Variant value_;
  bool bound_ = false;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(params_.size()); }
  // REQUIRES: 0 <= index < Count().
  TParam& operator[](int index) { return params_[static_cast<size_t>(index)]; }
  const TParam& operator[](int index) const { return params_[static_cast<size_t>(index)]; }

  TParam& CreateParam(TFieldType type, const std::string& name, TParamType param_type);
  void Delete(int index);
  void Clear() { params_.clear(); }
  void Assign(const TParams& other) { params_ = other.params_; }
  // Copies the values of the parameters of other that have a parameter of the same name here.
  void AssignValues(const TParams& other);

  // Name compared ignoring case; nullptr / EDatabaseError "Parameter '<name>' not found".
  TParam* FindParam(const std::string& name);
  TParam& ParamByName(const std::string& name);
  // Values of the ";"-separated parameters: one Variant, or an array for several.
  Variant ParamValues(const std::string& names);
  void SetParamValues(const std::string& names, const Variant& values);

 private:
  std::vector<TParam> params_;
};
