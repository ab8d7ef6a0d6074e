// Statement parameters: named Variant values with a declared type.
#include "platform/db/params.h"

#include "platform/core/format.h"
#include "platform/core/string_list.h"
#include "platform/db/db_error.h"
#include "platform/db/index_defs.h"

namespace {

// A date Variant gives ftDateTime, whether it holds a date, a time or both. Kinds not listed give
// ftUnknown, which leaves the type open for a later value.
TFieldType TypeOfValue(const Variant& value) {
  switch (value.VarType()) {
    case TVarType::varBoolean: return ftBoolean;
    case TVarType::varInteger: return ftInteger;
    case TVarType::varDouble: return ftFloat;
    case TVarType::varCurrency: return ftCurrency;
    case TVarType::varDate: return ftDateTime;
    case TVarType::varString: return ftString;
    default: return ftUnknown;
  }
}

}  // namespace

void TParam::SetValue(const Variant& value) {
  // Only an unknown type is inferred: Variant(7) turns it into ftInteger, while a declared
  // ftString stays even when a number is stored.
  if (data_type_ == ftUnknown) data_type_ = TypeOfValue(value);
  value_ = value;
  bound_ = true;
}

void TParam::Clear() {
  value_ = Variant::Null();
  bound_ = true;
}

void TParam::AssignField(const TField& field) {
  name_ = field.FieldName();
  data_type_ = field.DataType();
  value_ = field.Value();
}

void TParam::Assign(TFieldType type, const Variant& value) {
  // Unlike SetValue(), this replaces a type that was already declared.
  data_type_ = type;
  value_ = value;
  bound_ = true;
}

TParam& TParams::CreateParam(TFieldType type, const std::string& name, TParamType param_type) {
  // Names are not checked for duplicates; lookups return the first match. Growing the vector may
  // move the parameters, so references from earlier calls should not be kept.
  params_.emplace_back(name, type, param_type);
  return params_.back();
}

void TParams::Delete(int index) {
  if (index < 0 || index >= Count()) DatabaseError(Format("List index out of bounds (%d)", index));
  params_.erase(params_.begin() + index);
}

void TParams::AssignValues(const TParams& other) {
  for (const TParam& source : other.params_) {
    TParam* target = FindParam(source.Name());
    if (!target) continue;
    // The type goes first, so that SetValue() infers one only when the source's is unknown. The
    // bound flag goes last because SetValue() sets it to true, which would mark an unbound
    // source's copy as bound.
    target->SetDataType(source.DataType());
    target->SetValue(source.Value());
    target->SetBound(source.Bound());
  }
}

TParam* TParams::FindParam(const std::string& name) {
  for (TParam& param : params_)
    if (SameText(param.Name(), name)) return &param;
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
  TParam* param = FindParam(name);
  if (!param) DatabaseError(Format("Parameter '%s' not found", name.c_str()));
  return *param;
}

Variant TParams::ParamValues(const std::string& names) {
  const std::vector<std::string> list = SplitFieldNames(names);
  // A single name yields the bare value, not an array of one element; several yield an array in
  // the order of the names.
  if (list.size() == 1) return ParamByName(list[0]).Value();
  std::vector<Variant> values;
  for (const std::string& name : list) values.push_back(ParamByName(name).Value());
  return VarArrayOf(std::move(values));
}

void TParams::SetParamValues(const std::string& names, const Variant& values) {
  const std::vector<std::string> list = SplitFieldNames(names);
  if (list.size() == 1) {
    ParamByName(list[0]).SetValue(values);
    return;
  }
  // Checked before the loop, so a wrong count changes no parameter.
  if (!values.IsArray() || values.ElementCount() != static_cast<int>(list.size()))
    DatabaseError("Parameter values do not match the parameter names");
  for (size_t i = 0; i < list.size(); ++i)
    ParamByName(list[i]).SetValue(values[static_cast<int>(i)]);
}
