// Row constructors hold the values an INSERT stores (VALUES) and an UPDATE assigns (SET). Each
// element is either a constant read at parse time or an expression tree evaluated per row;
// parameters in either are bound before execution.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expr_tree.h"
#include "platform/db/variant.h"

class TExprEvaluator;
class TParams;
class TQvoExprDataProvider;

// One value of a row constructor.
class TQvoRowConstructorElement {
 public:
  TQvoRowConstructorElement();
  virtual ~TQvoRowConstructorElement();
  TQvoRowConstructorElement(const TQvoRowConstructorElement&) = delete;
  TQvoRowConstructorElement& operator=(const TQvoRowConstructorElement&) = delete;

  // The element's expression, created on first use together with its evaluator.
  TQvoExpr& GetExpr();
  // True when an expression tree was built for the element.
  bool HasTree() const { return expr_ != nullptr && expr_->Head() != nullptr; }
  // Root of the tree (the chain head), nullptr without one.
  TQvoExprNode* Root() const { return expr_ ? expr_->Head() : nullptr; }
  // The constant read at parse time (meaningful when there is no tree).
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& value) { value_ = value; }
  // The value contains a parameter to bind.
  bool HasParams() const { return has_params_; }
  void SetHasParams(bool value) { has_params_ = value; }

  // The value to store: the tree's value for the loaded record when there is a tree (a tree
  // not prepared yet is prepared without a provider: it may hold no field), else the
  // constant.
  void GetValue(Variant& value);
  // Binds the evaluator to provider's record (not owned), with filter rules for NULL.
  virtual void Prepare(TQvoExprDataProvider* provider);

  // Gives every parameter node of the tree the value and data type of the parameter of that
  // name and turns it into a constant. Raises EDatabaseError for a parameter params lacks.
  void BindParams(TParams& params);

 private:
  std::unique_ptr<TQvoExpr> expr_;  // created on first use; owned
  std::unique_ptr<TExprEvaluator> evaluator_;  // created with the expression; owned
  bool prepared_ = false;                      // the evaluator holds the tree
  Variant value_;                   // constant value
  bool has_params_ = false;
};

// An UPDATE assignment: the value and the column it is stored in.
class TQvoUpdateRowConstructorElement : public TQvoRowConstructorElement {
 public:
  std::string ColumnName;  // the column as written (without qualifier)
  int ColumnIndex = -1;    // set by the query side
};

// A list of elements, owned.
template <typename Element>
class TQvoRowConstructorOf {
 public:
  Element& Add() {
    elements_.push_back(std::make_unique<Element>());
    return *elements_.back();
  }
  int Count() const { return static_cast<int>(elements_.size()); }
  // REQUIRES: 0 <= index < Count().
  Element& Items(int index) const { return *elements_[static_cast<size_t>(index)]; }
  void Clear() { elements_.clear(); }
  // Prepare of every element.
  void PrepareAll(TQvoExprDataProvider* provider) {
    for (auto& element : elements_) element->Prepare(provider);
  }
  // BindParams of every element that holds a parameter.
  void BindParams(TParams& params) {
    for (auto& element : elements_)
      if (element->HasParams()) element->BindParams(params);
  }

 private:
  std::vector<std::unique_ptr<Element>> elements_;
};

using TQvoRowConstructor = TQvoRowConstructorOf<TQvoRowConstructorElement>;
using TQvoUpdateRowConstructor = TQvoRowConstructorOf<TQvoUpdateRowConstructorElement>;
