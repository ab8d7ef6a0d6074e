// TVqReportVariable: a named value of a report. A bound variable keeps its value in the
// report's VarList, in the line Name=Value; a detached one keeps it in itself (the arguments and
// results of user-defined functions are detached).
#pragma once

#include <cstdint>
#include <string>

class TVqBaseReport;
struct TFormatSettings;

// The text a report keeps for a number: at most 15 significant digits, so that the rounding
// error of binary fractions stays out of sight (0.1 + 0.2 is kept as 0.3).
std::string ReportFloatText(double value);
// Reads a number in the locale's form ("1250,5" in German) or in the plain form with "." that
// ReportFloatText and the dataset fields write; false for anything else.
bool ReadReportNumber(const std::string& text, double& value, const TFormatSettings& settings);

class TVqReportVariable {
 public:
  // REQUIRES: report is not null and outlives the variable.
  explicit TVqReportVariable(TVqBaseReport* report, std::string name = std::string(),
                             uint8_t detached = 0)
      : report_(report), name_(std::move(name)), detached_(detached) {}

  TVqBaseReport* Report() const { return report_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& value) { name_ = value; }
  uint8_t Detached() const { return detached_; }
  // A change of the flag empties the detached Value.
  void SetDetached(uint8_t flag);

  // Detached: the Value. Bound: the value of the VarList line of Name; raises EIOError
  // "Get variable: report variable not found: <name>" when there is none.
  std::string AsString() const;
  // Detached: sets the Value. Bound: the VarList line becomes Name=text; raises EIOError
  // "Set variable: report variable not found: <name>" when there is none.
  void SetAsString(const std::string& text);
  // The value trimmed (empty counts as 0) as a number; raises EConvertError for other text.
  double AsFloat() const;
  // Stores ReportFloatText(value).
  void SetAsFloat(double value);
  void SetAsInteger(int64_t value);
  // True when the value equals the report's TrueValue or reads "TRUE" in any case.
  bool AsBoolean() const;
  // Stores TrueValue or FalseValue, or "True" and "False" when the report has them equal.
  void SetAsBoolean(bool value);

 private:
  TVqBaseReport* report_;  // not owned
  std::string name_;
  uint8_t detached_;
  std::string value_;  // used only while detached
};
