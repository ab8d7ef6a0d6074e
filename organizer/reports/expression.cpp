// Expression containers and the operator table.
#include "organizer/reports/expression.h"

#include <array>

#include "platform/core/exception.h"

namespace {

// Describes the operators of the expression language and keeps operands in bounds-checked
// containers. FindOperator turns a symbol into a TVqOperand of kind 0 with its attributes, ready
// to be added to an expression or pushed on the stack. Both containers hold and return copies, so
// a caller's changes never reach the stored entries. The unary signs have symbols of their own,
// "u+" and "u-", because their priority is 7 while the binary ones have 5.
struct OperatorRow {
  const char* symbol;
  uint8_t req_bool;
  uint8_t allow_bool;
  uint8_t bool_result;
  int32_t priority;
};

// ">=" and "=>" both name the greater-or-equal comparison.
constexpr std::array<OperatorRow, 20> kOperators = {{
    {"(", 0, 0, 0, 0}, {")", 0, 0, 0, 1},  {"&&", 1, 1, 1, 2}, {"||", 1, 1, 1, 2},
    {"=", 0, 1, 1, 3}, {"<>", 0, 1, 1, 3}, {"!=", 0, 1, 1, 3}, {"<", 0, 0, 1, 4},
    {">", 0, 0, 1, 4}, {"<=", 0, 0, 1, 4}, {"=>", 0, 0, 1, 4}, {">=", 0, 0, 1, 4},
    {"+", 0, 0, 0, 5}, {"-", 0, 0, 0, 5},  {"*", 0, 0, 0, 6},  {"/", 0, 0, 0, 6},
    {"%", 0, 0, 0, 6}, {"!", 1, 1, 1, 7},  {"u+", 0, 0, 0, 7}, {"u-", 0, 0, 0, 7},
}};

}  // namespace

// Compares the whole symbol, row by row; on false the caller's result is left untouched.
bool FindOperator(const std::string& symbol, TVqOperand& result) {
  for (const OperatorRow& row : kOperators) {
    if (symbol != row.symbol) continue;
    result = TVqOperand{symbol, 0, row.req_bool, row.allow_bool, row.bool_result, row.priority, 0};
    return true;
  }
  return false;
}

void TVqExpression::Add(const std::string& Text, uint8_t Kind, uint8_t ReqBoolArg,
                        uint8_t AllowBoolArg, uint8_t BoolResult, int32_t Priority,
                        int32_t ValueKind) {
  Add(TVqOperand{Text, Kind, ReqBoolArg, AllowBoolArg, BoolResult, Priority, ValueKind});
}

// Both overloads end here, and the check comes before the append, so a rejected operand leaves the
// expression unchanged.
void TVqExpression::Add(const TVqOperand& operand) {
  if (operand.ReqBoolArg != 0 && operand.AllowBoolArg == 0)
    throw Exception(
        "TVqExpression Add  - cannot set AllowBoolArg to false when ReqBoolArg is true");
  operands_.push_back(operand);
}

TVqOperand TVqExpression::GetOperand(int i) const {
  if (i < 0 || i >= Count())
    throw Exception("TVqExpression GetOperand " + std::to_string(i) +
                    " - invalid index of operand");
  return operands_[static_cast<size_t>(i)];
}

TVqOperand TVqOperationStack::Pop() {
  // Get raises on an empty stack before pop_back is reached, which would be undefined there; the
  // copy is taken first because pop_back destroys the entry.
  TVqOperand top = Get(Count() - 1);
  stack_.pop_back();
  return top;
}

TVqOperand TVqOperationStack::Get(int i) const {
  if (i < 0 || i >= Count())
    throw Exception("TVqOperationStack GetOperation " + std::to_string(i) +
                    " - invalid index of operation");
  return stack_[static_cast<size_t>(i)];
}
