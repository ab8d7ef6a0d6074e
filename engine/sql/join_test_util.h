// Helpers for the analyser, join and planner tests: a readable text of an expression tree and
// the organizer-like tables the statements of those tests name.
#pragma once

#include <string>

#include "engine/sql/expr_tree.h"
#include "engine/sql/statement_test_util.h"

// "(m.ID = d.EventMasterID)" style text: fields with their qualifier as written, parameters
// with a colon, constants as text, operators by their SQL sign.
inline std::string TreeText(const TQvoExprNode* node) {
  if (node == nullptr) return "";
  switch (node->Kind()) {
    case enField: {
      const std::string name = VarToStr(node->Value());
      return node->TableTokens().empty() ? name : node->TableTokens().front()->Text + "." + name;
    }
    case enkParam:
      return ":" + node->Token().Text;
    case enConst:
      return VarToStr(node->Value());
    default:
      break;
  }
  const char* sign = "?";
  switch (node->Operator()) {
    case coEQ: sign = "="; break;
    case coNE: sign = "<>"; break;
    case coGT: sign = ">"; break;
    case coLT: sign = "<"; break;
    case coGE: sign = ">="; break;
    case coLE: sign = "<="; break;
    case coAND: sign = "AND"; break;
    case coOR: sign = "OR"; break;
    case coADD: sign = "+"; break;
    default: sign = ExprOperatorName(node->Operator()); break;
  }
  return "(" + TreeText(node->FirstOperand()) + " " + sign + " " +
         TreeText(node->SecondOperand()) + ")";
}

// EventMaster and EventDetail as the organizer keeps them (the fields the event query reads),
// and three small tables a, b, c for chains and rings.
inline TestCatalog& JoinTestCatalog() {
  static TestCatalog catalog = [] {
    TestCatalog c;
    c.Table("EventMaster", {{"ID", ftAutoInc},
                            {"ResourceID", ftInteger},
                            {"Description", ftString, 80},
                            {"StartTime", ftDateTime},
                            {"Duration", ftInteger},
                            {"Notes", ftMemo},
                            {"IconIndex", ftInteger},
                            {"FromOutlook", ftBoolean},
                            {"AlarmID", ftInteger},
                            {"Repeating", ftBoolean}});
    c.Table("EventDetail", {{"ID", ftAutoInc}, {"EventMasterID", ftInteger}, {"EventDate", ftDate}});
    for (const char* name : {"a", "b", "c", "d"})
      c.Table(name, {{"x", ftInteger}, {"y", ftInteger}, {"z", ftInteger}, {"s", ftString, 10}});
    return c;
  }();
  return catalog;
}

// The organizer's event query.
inline const char* EventQueryText() {
  return "select d.EventDate, m.Description, d.ID, m.ID MasterID, m.StartTime, m.Duration, "
         "m.Notes, m.IconIndex, m.FromOutlook, m.AlarmID, m.Repeating "
         "from EventMaster m, EventDetail d "
         "where m.ID = d.EventMasterID and m.ResourceID = :parm1 and d.EventDate >= :parm2 "
         "and d.EventDate <= :parm3 order by d.EventDate";
}
