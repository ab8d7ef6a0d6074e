// Report variables.
#include "organizer/reports/report_variable.h"

#include <cmath>

#include "organizer/reports/base_report.h"
#include "organizer/reports/report_errors.h"
#include "platform/core/date_time.h"
#include "platform/core/format.h"
#include "platform/core/locale_format.h"
#include "platform/core/string_list.h"
#include "platform/db/variant.h"

// Stores report variables as text and converts them to and from numbers and booleans. The typed
// accessors all go through AsString or SetAsString, which choose by detached_ between the
// variable's own value_ and its line in the report's VarList. A bound variable is looked up by
// name on each access, so it holds no position that could go stale.
std::string ReportFloatText(double value) {
  if (!std::isfinite(value)) return FloatToText(value);
  return Format("%.15g", value);
}

bool ReadReportNumber(const std::string& text, double& value, const TFormatSettings& settings) {
  // The locale's form goes first, so a text that both forms accept gets the locale's reading.
  return TryStrToFloat(text, value, settings) || TryStrToFloat(text, value, EnglishFormatSettings());
}

void TVqReportVariable::SetDetached(uint8_t flag) {
  // Setting the same flag again keeps the value.
  if (flag == detached_) return;
  detached_ = flag;
  value_.clear();
}

std::string TVqReportVariable::AsString() const {
  if (detached_ != 0) return value_;
  const int index = report_->VarIndex(name_);
  if (index == 0) throw EIOError("Get variable: report variable not found: " + name_);
  return report_->VarValue(index);
}

void TVqReportVariable::SetAsString(const std::string& text) {
  if (detached_ != 0) {
    value_ = text;
    return;
  }
  const int index = report_->VarIndex(name_);
  if (index == 0) throw EIOError("Set variable: report variable not found: " + name_);
  // VarIndex counts from 1, with 0 for not found, while the list counts from 0.
  report_->VarList().Put(index - 1, name_ + "=" + text);
}

double TVqReportVariable::AsFloat() const {
  std::string text = Trim(AsString());
  if (text.empty()) text = "0";
  double value = 0;
  if (!TextToFloat(text, &value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

void TVqReportVariable::SetAsFloat(double value) { SetAsString(ReportFloatText(value)); }

void TVqReportVariable::SetAsInteger(int64_t value) { SetAsString(std::to_string(value)); }

bool TVqReportVariable::AsBoolean() const {
  const std::string text = AsString();
  return text == report_->TrueValue() || UpperCase(text) == "TRUE";
}

void TVqReportVariable::SetAsBoolean(bool value) {
  // With equal texts, true and false could not be told apart once stored.
  if (report_->TrueValue() == report_->FalseValue())
    SetAsString(value ? "True" : "False");
  else
    SetAsString(value ? report_->TrueValue() : report_->FalseValue());
}
