// TIndexDefs: the indexes a dataset's table has. An index names its key fields as a
// ";"-separated list, and may name the fields that compare without case (CaseInsFields) and
// those that sort descending (DescFields); the options ixCaseInsensitive and ixDescending
// without such a list apply to every key field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TIndexOption : uint8_t {
  ixPrimary = 1,
  ixUnique = 2,
  ixDescending = 4,
  ixCaseInsensitive = 8,
  ixExpression = 16,
  ixNonMaintained = 32,
};
// A set of TIndexOption bits.
using TIndexOptions = uint8_t;

class TIndexDef {
 public:
  TIndexDef() = default;
  TIndexDef(std::string name, std::string fields, TIndexOptions options)
      : name_(std::move(name)), fields_(std::move(fields)), options_(options) {}

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& Fields() const { return fields_; }
  void SetFields(const std::string& fields) {
    fields_ = fields;
    field_list_valid_ = false;
  }
  TIndexOptions Options() const { return options_; }
  void SetOptions(TIndexOptions options) { options_ = options; }
  bool HasOption(TIndexOption option) const { return (options_ & option) != 0; }
  const std::string& CaseInsFields() const { return case_ins_fields_; }
  void SetCaseInsFields(const std::string& fields) { case_ins_fields_ = fields; }
  const std::string& DescFields() const { return desc_fields_; }
  void SetDescFields(const std::string& fields) { desc_fields_ = fields; }
  const std::string& Expression() const { return expression_; }
  void SetExpression(const std::string& text) { expression_ = text; }

  // The key field names, trimmed, in order; split once and kept until the fields change.
  const std::vector<std::string>& FieldList() const;

 private:
  std::string name_;
  std::string fields_;
  mutable std::vector<std::string> field_list_;  // fields_ split, when field_list_valid_
  mutable bool field_list_valid_ = false;
  TIndexOptions options_ = 0;
  std::string case_ins_fields_;
  std::string desc_fields_;
  std::string expression_;
};

class TIndexDefs {
 public:
  int Count() const { return static_cast<int>(defs_.size()); }
  // REQUIRES: 0 <= index < Count().
  TIndexDef& operator[](int index) { return defs_[static_cast<size_t>(index)]; }
  const TIndexDef& operator[](int index) const { return defs_[static_cast<size_t>(index)]; }

  // Appends a definition; EDatabaseError "Duplicate index name '<name>'" when a non-empty
  // name exists (ignoring case).
  TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options = 0);
  TIndexDef& AddIndexDef();
  void Delete(int index);
  void Clear();
  void Assign(const TIndexDefs& other);

  // Position of the index named name (ignoring case), -1 when none.
  int IndexOf(const std::string& name) const;
  // EDatabaseError "Index '<name>' not found" when none.
  TIndexDef& Find(const std::string& name);
  // The first index whose leading key fields are fields (";"-separated, ignoring case) and,
  // with case_insensitive, that compares without case; nullptr when none.
  const TIndexDef* GetIndexForFields(const std::string& fields, bool case_insensitive) const;
  // The same, raising EDatabaseError "No index for fields '<fields>'" when none.
  const TIndexDef& FindIndexForFields(const std::string& fields) const;

  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }

  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<TIndexDef> defs_;
  bool updated_ = false;
};

// Splits a ";"-separated field list into trimmed names (empty names left out).
std::vector<std::string> SplitFieldNames(const std::string& fields);
