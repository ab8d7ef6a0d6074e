// In-place comparisons: the part of a filter's condition that a record's bytes answer
// directly. The rules match the expression evaluator's: numbers compare as the variant rules
// compare them (two integers exactly, anything else as doubles), and a missing value follows
// the chosen NULL rule set.
#include "engine/sql/in_place_condition.h"

#include <cstring>

#include "engine/storage/binary_le.h"
#include "engine/storage/record_layout.h"

namespace {

bool IsComparison(TExprOperator op) { return op >= coEQ && op <= coLE; }

bool IsConstantNumber(const TQvoExprNode& node) {
  if (node.Kind() != enConst && node.Kind() != enkParam) return false;
  const TVarType type = node.Value().VarType();
  return type == TVarType::varInteger || type == TVarType::varDouble ||
         type == TVarType::varDate;
}

// -1, 0 or 1 as the variant rules order two numbers (NaN equals everything).
template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool OrderMeets(TExprOperator op, int order) {
  switch (op) {
    case coEQ:
      return order == 0;
    case coNE:
      return order != 0;
    case coGT:
      return order > 0;
    case coLT:
      return order < 0;
    case coGE:
      return order >= 0;
    default:  // coLE
      return order <= 0;
  }
}

}  // namespace

bool IsStoredIntegerType(TFieldType type) {
  return type == ftSmallint || type == ftWord || type == ftInteger || type == ftAutoInc;
}

int64_t StoredInteger(TFieldType type, const uint8_t* data) {
  switch (type) {
    case ftSmallint:
      return static_cast<int16_t>(GetLE16(data));
    case ftWord:
      return GetLE16(data);
    default:
      return static_cast<int32_t>(GetLE32(data));
  }
}

void StoredValue(const uint8_t* image, const TFieldPlace& place, Variant& value) {
  if (image[place.NullFlagOffset] == kNullFlagNull) {
    value = Variant::Null();
    return;
  }
  const uint8_t* data = image + place.DataOffset;
  const TFieldType type = place.DataType;
  if (IsStoredIntegerType(type)) {
    value = Variant(static_cast<int>(StoredInteger(type, data)));
    return;
  }
  double number;
  std::memcpy(&number, data, sizeof number);
  const bool moment = type == ftDate || type == ftTime || type == ftDateTime;
  value = moment ? Variant::FromDateTime(number) : Variant(number);
}

void TInPlaceCondition::Prepare(TQvoExprDataProvider& provider, const TQvoExprNode* root,
                                bool sql_rules) {
  provider_ = &provider;
  sql_rules_ = sql_rules;
  tests_.clear();
  complete_ = false;
  if (root == nullptr || provider.LoadedRecordImage() == nullptr) return;
  bool all = true;
  for (const TQvoExprNode* conjunct : Conjuncts(root))
    if (!Collect(*conjunct)) all = false;
  complete_ = all && !tests_.empty();
}

bool TInPlaceCondition::Collect(const TQvoExprNode& node) {
  if (node.Kind() != enkRelOperator || !IsComparison(node.Operator())) return false;
  const TQvoExprNode* first = node.FirstOperand();
  const TQvoExprNode* second = node.SecondOperand();
  if (first == nullptr || second == nullptr) return false;
  TExprOperator op = node.Operator();
  if (first->Kind() != enField) {
    std::swap(first, second);
    op = MirroredComparison(op);
  }
  if (first->Kind() != enField || !IsConstantNumber(*second)) return false;
  // The field as the evaluator finds it: in the provider itself, or in the source its
  // qualifier names, which must be the provider's own record.
  const TParserToken* table_token =
      first->TableTokens().empty() ? nullptr : first->TableTokens().front();
  if (table_token != nullptr && provider_->FindSource(table_token->Text) != provider_)
    return false;
  const TInternalFieldItem* field = provider_->FindField(table_token, VarToStr(first->Value()));
  TTest test{};
  if (field == nullptr || !provider_->FieldPlace(field->FieldNo, test.Place)) return false;
  test.Op = op;
  const Variant& constant = second->Value();
  test.IntegerCompare =
      IsStoredIntegerType(test.Place.DataType) && constant.VarType() == TVarType::varInteger;
  test.IntegerValue = test.IntegerCompare ? constant.AsInt64() : 0;
  test.NumberValue = constant.AsDouble();
  tests_.push_back(test);
  return true;
}

bool TInPlaceCondition::Holds() const { return HoldsFor(provider_->LoadedRecordImage()); }

bool TInPlaceCondition::HoldsFor(const uint8_t* record) const {
  for (const TTest& test : tests_)
    if (!Test(test, record)) return false;
  return true;
}

bool TInPlaceCondition::Test(const TTest& test, const uint8_t* record) const {
  if (record[test.Place.NullFlagOffset] == kNullFlagNull) {
    // SQL rules: unknown. Filter rules: the missing field sorts below the constant.
    return !sql_rules_ && OrderMeets(test.Op, -1);
  }
  const uint8_t* data = record + test.Place.DataOffset;
  if (IsStoredIntegerType(test.Place.DataType)) {
    const int64_t value = StoredInteger(test.Place.DataType, data);
    if (test.IntegerCompare) return OrderMeets(test.Op, Order(value, test.IntegerValue));
    return OrderMeets(test.Op, Order(static_cast<double>(value), test.NumberValue));
  }
  double number;
  std::memcpy(&number, data, sizeof number);
  return OrderMeets(test.Op, Order(number, test.NumberValue));
}
