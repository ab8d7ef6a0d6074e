// Row constructors: the values of INSERT ... VALUES and of UPDATE ... SET as the data change
// parsers leave them, constants or expression trees, and the binding of their parameters
// before the query side stores them.
#include "engine/sql/row_constructor.h"

#include "engine/sql/expr_evaluator.h"
#include "platform/db/params.h"

TQvoRowConstructorElement::TQvoRowConstructorElement() = default;
TQvoRowConstructorElement::~TQvoRowConstructorElement() = default;

TQvoExpr& TQvoRowConstructorElement::GetExpr() {
  if (!expr_) {
    expr_ = std::make_unique<TQvoExpr>();
    evaluator_ = std::make_unique<TExprEvaluator>();
  }
  return *expr_;
}

void TQvoRowConstructorElement::Prepare(TQvoExprDataProvider* provider) {
  if (!HasTree()) return;
  evaluator_->SetSqlNullSemantics(false);
  evaluator_->Prepare(provider, expr_->Head());
  prepared_ = true;
}

void TQvoRowConstructorElement::GetValue(Variant& value) {
  if (!HasTree()) {
    value = value_;
    return;
  }
  if (!prepared_) Prepare(nullptr);
  evaluator_->ResetValues();
  evaluator_->EvaluateValue(value);
}

void TQvoRowConstructorElement::BindParams(TParams& params) {
  if (!expr_) return;
  for (TQvoExprNode* node = expr_->Head(); node; node = node->Next()) {
    if (node->Kind() != enkParam) continue;
    const TParam& param = params.ParamByName(node->Value().AsString());
    node->SetKind(enConst);
    node->SetOperator(coCONST2);
    node->SetValue(param.Value());
    node->SetDataType(param.DataType());
  }
}
