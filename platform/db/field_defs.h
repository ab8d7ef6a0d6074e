// TFieldDefs: the physical fields a dataset's table has (name, type, size, required), from
// which the dataset creates its default field objects and from which tables are created.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/field.h"
#include "platform/db/field_type.h"

class TFieldDef {
 public:
  TFieldDef() = default;
  TFieldDef(std::string name, TFieldType type, int size, bool required)
      : name_(std::move(name)), data_type_(type), size_(size), required_(required) {}

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType type) { data_type_ = type; }
  // Characters for strings; 0 for fixed types.
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  // 1-based position in the definitions, set by TFieldDefs.
  int FieldNo() const { return field_no_; }
  void SetFieldNo(int number) { field_no_ = number; }

  // A field object for this definition (name, size, required, field number), not yet in a
  // dataset.
  std::unique_ptr<TField> CreateField() const;

 private:
  std::string name_;
  TFieldType data_type_ = ftUnknown;
  int size_ = 0;
  bool required_ = false;
  int precision_ = 0;
  int field_no_ = 0;
};

class TFieldDefs {
 public:
  TFieldDefs() = default;
  TFieldDefs(const TFieldDefs& other) { Assign(other); }
  TFieldDefs& operator=(const TFieldDefs& other) {
    Assign(other);
    return *this;
  }

  int Count() const { return static_cast<int>(defs_.size()); }
  // REQUIRES: 0 <= index < Count().
  TFieldDef& operator[](int index) { return defs_[static_cast<size_t>(index)]; }
  const TFieldDef& operator[](int index) const { return defs_[static_cast<size_t>(index)]; }

  // Appends a definition; EDatabaseError "Duplicate field name '<name>'" when the name exists
  // (ignoring case) and "Field name missing" for an empty one.
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  // Appends an unnamed definition for the caller to fill.
  TFieldDef& AddFieldDef();
  void Delete(int index);
  void Clear();
  void Assign(const TFieldDefs& other);

  // Position of the definition named name (ignoring case), -1 when none.
  int IndexOf(const std::string& name) const;
  // EDatabaseError "Field '<name>' not found" when none.
  TFieldDef& Find(const std::string& name);

  // The definitions are known to match the dataset (cleared by every change).
  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }

  // Called after every change (the owning dataset's DefChanged).
  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<TFieldDef> defs_;
  bool updated_ = false;
};
