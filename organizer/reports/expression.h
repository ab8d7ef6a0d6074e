// The small containers of an infix expression: operands and operators in order
// (TVqExpression) and a stack of them (TVqOperationStack), with the attributes of every
// operator of the expression language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TVqOperand {
  std::string Text;          // the operand's text or the operator's symbol
  uint8_t Kind = 1;          // 1 operand, 0 operator
  uint8_t ReqBoolArg = 0;    // the operator needs boolean operands
  uint8_t AllowBoolArg = 0;  // boolean operands are allowed
  uint8_t BoolResult = 0;    // the operation yields a boolean
  int32_t Priority = 0;
  int32_t ValueKind = 0;  // an operand's kind as the tag classifier gave it
};

// The operator with the given symbol ("(", ")", "&&", "||", "=", "<>", "!=", "<", ">", "<=",
// "=>" or ">=", "+", "-", "*", "/", "%", "!", "u+", "u-") with its attributes; false for any other
// text.
bool FindOperator(const std::string& symbol, TVqOperand& result);

class TVqExpression {
 public:
  // Appends an operand. Raises Exception "TVqExpression Add  - cannot set AllowBoolArg to false
  // when ReqBoolArg is true" for ReqBoolArg set with AllowBoolArg clear.
  void Add(const std::string& Text, uint8_t Kind, uint8_t ReqBoolArg, uint8_t AllowBoolArg,
           uint8_t BoolResult, int32_t Priority, int32_t ValueKind);
  void Add(const TVqOperand& operand);
  // A copy of operand i; raises Exception "TVqExpression GetOperand <i> - invalid index of
  // operand" outside 0 .. Count() - 1.
  TVqOperand GetOperand(int i) const;
  int Count() const { return static_cast<int>(operands_.size()); }

 private:
  std::vector<TVqOperand> operands_;
};

class TVqOperationStack {
 public:
  void Push(const TVqOperand& operand) { stack_.push_back(operand); }
  // Removes and returns the top; an empty stack raises as Get(-1) does.
  TVqOperand Pop();
  // Entry i from the bottom; raises Exception "TVqOperationStack GetOperation <i> - invalid
  // index of operation" outside the stack.
  TVqOperand Get(int i) const;
  int Count() const { return static_cast<int>(stack_.size()); }

 private:
  std::vector<TVqOperand> stack_;
};
