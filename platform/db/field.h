// TField and its typed descendants: the dataset's view of one column of the current record.
// A field owns no data; it reads and writes its value through its dataset (GetFieldData /
// SetFieldData) in the type's native form:
//   string      Size + 1 bytes, text ended by a zero byte
//   smallint    int16        word     uint16      integer, autoinc  int32
//   boolean     uint16 (0 or 1)        float, currency  double
//   date        int32 day number of the time stamp     time  int32 milliseconds
//   date-time   double, the time stamp in milliseconds (time_stamp.h)
//   blob types  no fixed data; read and written through the dataset's blob streams
// Fields belong to their dataset's field list (TFields), which owns them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/stream.h"
#include "platform/db/db_error.h"
#include "platform/db/field_type.h"
#include "platform/db/variant.h"

class TDataSet;
class TField;

enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };
enum class TBlobStreamMode { bmRead = 0, bmWrite = 1, bmReadWrite = 2 };

using TFieldNotifyEvent = std::function<void(TField&)>;

class TField {
 public:
  explicit TField(TFieldType type);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  // Moves the field into dataset's field list (which takes ownership through TFields::Add).
  void SetDataSet(TDataSet* dataset) { dataset_ = dataset; }

  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(const std::string& name) { field_name_ = name; }
  // 1-based number of the field in the physical record; 0 for calculated fields.
  int FieldNo() const { return field_no_; }
  void SetFieldNo(int number) { field_no_ = number; }
  TFieldKind FieldKind() const { return field_kind_; }
  void SetFieldKind(TFieldKind kind) { field_kind_ = kind; }
  bool Calculated() const { return field_kind_ == TFieldKind::fkCalculated; }
  TFieldType DataType() const { return data_type_; }
  // Declared size: characters for strings, 0 for fixed types.
  int Size() const { return size_; }
  void SetSize(int size);
  // Bytes of the native data (see the file comment).
  virtual int DataSize() const;
  virtual bool IsBlob() const { return false; }
  // Position in the dataset's field list.
  int Index() const;
  // Start of a calculated field's value in the calculated part of a record buffer.
  int Offset() const { return offset_; }
  void SetOffset(int offset) { offset_ = offset; }

  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  const std::string& DisplayLabel() const { return display_label_; }
  void SetDisplayLabel(const std::string& label) { display_label_ = label; }
  // The label when one is set, else the field name.
  const std::string& DisplayName() const;
  // Text assigned to the field of a new record (AsString) by datasets that honour it.
  const std::string& DefaultExpression() const { return default_expression_; }
  void SetDefaultExpression(const std::string& text) { default_expression_ = text; }
  // Blob fields: the value was changed in the current edit.
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  // Raw access to the native data. GetData returns false when the field is null (buffer may
  // be nullptr to ask only that). SetData(nullptr) makes the field null.
  bool GetData(void* buffer) const;
  void SetData(const void* buffer);

  bool IsNull() const;
  // Makes the field null (blob fields: empties the content).
  virtual void Clear() { SetData(nullptr); }

  // Typed access. A type the field cannot give or take raises EDatabaseError
  // "Cannot access field '<name>' as type <type>". Getters on a null field give "", 0, False.
  std::string AsString() const { return GetAsString(); }
  void SetAsString(const std::string& value) { SetAsStringValue(value); }
  int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(int32_t value) { SetAsIntegerValue(value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double value) { SetAsFloatValue(value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool value) { SetAsBooleanValue(value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime value) { SetAsDateTimeValue(value); }
  double AsCurrency() const { return GetAsFloat(); }
  void SetAsCurrency(double value) { SetAsFloatValue(value); }
  // Null for a null field; Null or Unassigned clears the field.
  Variant Value() const;
  void SetValue(const Variant& value);
  Variant AsVariant() const { return Value(); }

  // Runs OnValidate while buffer (nullptr = null) is the field's pending value, so that the
  // handler reads the new value through the As... getters; it may throw to refuse it.
  void Validate(const void* buffer);
  // Fires OnChange; the dataset calls it after a value changed.
  void Change();
  // Asks the dataset's consumers to focus the control showing this field (deFocusControl).
  void FocusControl();
  // Throws EDatabaseError "Field '<display name>' cannot be modified" when read-only or the
  // dataset cannot be changed.
  void CheckCanModify() const;

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;

 protected:
  virtual std::string GetAsString() const;
  virtual void SetAsStringValue(const std::string& value);
  virtual int32_t GetAsInteger() const;
  virtual void SetAsIntegerValue(int32_t value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime value);
  virtual Variant GetAsVariant() const;
  virtual void SetVariantValue(const Variant& value);

  [[noreturn]] void AccessError(const char* type_name) const;
  [[noreturn]] void RangeError(double value, double min, double max) const;

  // GetData into a local buffer of DataSize bytes; false when null.
  bool ReadNative(void* buffer) const { return GetData(buffer); }
  // Whether OnValidate runs, GetData handing out the pending value.
  bool Validating() const { return validating_; }
  // The native data in the dataset's record outside validation (TDataSet::FieldDataInPlace);
  // null when the field reads it through GetData.
  const uint8_t* NativeInPlace(int& length, bool& is_null) const;

 private:
  TDataSet* dataset_ = nullptr;  // not owned
  std::string field_name_;
  int field_no_ = 0;
  TFieldKind field_kind_ = TFieldKind::fkData;
  TFieldType data_type_;
  int size_ = 0;
  int offset_ = 0;
  bool required_ = false;
  bool read_only_ = false;
  bool visible_ = true;
  bool modified_ = false;
  std::string display_label_;
  std::string default_expression_;
  // Set while OnValidate runs: the pending value that GetData hands out.
  const void* validate_buffer_ = nullptr;
  bool validating_ = false;
};

// ftString: text of at most Size bytes. A longer text is refused with EDatabaseError, never cut.
class TStringField : public TField {
 public:
  TStringField();
  int DataSize() const override { return Size() + 1; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& value) override;
};

// Integer fields share one implementation over their native width and range.
class TIntegerField : public TField {
 public:
  TIntegerField() : TIntegerField(ftInteger) {}
  int DataSize() const override;
  // A non-zero MinValue or MaxValue narrows the accepted range.
  int32_t MinValue() const { return min_value_; }
  void SetMinValue(int32_t value) { min_value_ = value; }
  int32_t MaxValue() const { return max_value_; }
  void SetMaxValue(int32_t value) { max_value_ = value; }

 protected:
  explicit TIntegerField(TFieldType type);
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& value) override;

 private:
  int32_t min_value_ = 0;
  int32_t max_value_ = 0;
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField() : TIntegerField(ftSmallint) {}
};

class TWordField : public TIntegerField {
 public:
  TWordField() : TIntegerField(ftWord) {}
};

class TAutoIncField : public TIntegerField {
 public:
  TAutoIncField() : TIntegerField(ftAutoInc) {}
};

class TBooleanField : public TField {
 public:
  TBooleanField() : TField(ftBoolean) {}
  int DataSize() const override { return 2; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& value) override;
};

class TFloatField : public TField {
 public:
  TFloatField() : TFloatField(ftFloat) {}
  int DataSize() const override { return 8; }
  // Values are shown as money (AsCurrency keeps four decimals either way).
  bool Currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }
  // Both 0: no range check.
  double MinValue() const { return min_value_; }
  void SetMinValue(double value) { min_value_ = value; }
  double MaxValue() const { return max_value_; }
  void SetMaxValue(double value) { max_value_ = value; }

 protected:
  explicit TFloatField(TFieldType type);
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& value) override;

 private:
  bool currency_ = false;
  double min_value_ = 0;
  double max_value_ = 0;
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField();

 protected:
  Variant GetAsVariant() const override;
};

// ftDateTime, and the base of ftDate and ftTime, which differ only in their native data.
class TDateTimeField : public TField {
 public:
  TDateTimeField() : TDateTimeField(ftDateTime) {}
  int DataSize() const override;

 protected:
  explicit TDateTimeField(TFieldType type);
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& value) override;
};

class TDateField : public TDateTimeField {
 public:
  TDateField() : TDateTimeField(ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  TTimeField() : TDateTimeField(ftTime) {}
};

// ftBlob, ftGraphic and ftFmtMemo; TMemoField for ftMemo. The value moves through the
// dataset's CreateBlobStream: AsString reads the whole blob, SetAsString replaces it.
class TBlobField : public TField {
 public:
  explicit TBlobField(TFieldType type = ftBlob);
  int DataSize() const override { return 0; }
  bool IsBlob() const override { return true; }

  // Size of the stored content in bytes.
  int64_t BlobSize() const;
  void Clear() override { SetAsStringValue(std::string()); }
  // Replaces the content with the rest of stream / writes the content into stream.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& value) override;
};

class TMemoField : public TBlobField {
 public:
  TMemoField() : TBlobField(ftMemo) {}
};

class TGraphicField : public TBlobField {
 public:
  TGraphicField() : TBlobField(ftGraphic) {}
};

// A field object of the class that handles type; EDatabaseError "Field type <name> is not
// supported" for types no field class handles (ftBCD, ftBytes, ...).
std::unique_ptr<TField> CreateFieldForType(TFieldType type);

// The fields of a dataset, in order; owns them.
class TFields {
 public:
  explicit TFields(TDataSet* dataset) : dataset_(dataset) {}
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  int Count() const { return static_cast<int>(fields_.size()); }
  // REQUIRES: 0 <= index < Count().
  TField& operator[](int index) const { return *fields_[static_cast<size_t>(index)]; }
  // Appends field, sets its dataset and returns it.
  TField& Add(std::unique_ptr<TField> field);
  void Clear() { fields_.clear(); }
  // Removes and destroys the field.
  void Remove(TField* field);
  // Position of field, -1 when not in the list.
  int IndexOf(const TField* field) const;
  // Name compared ignoring case; nullptr / EDatabaseError "Field '<name>' not found".
  TField* FindField(const std::string& name) const;
  TField& FieldByName(const std::string& name) const;
  TField* FieldByNumber(int field_no) const;

 private:
  TDataSet* dataset_;  // not owned
  std::vector<std::unique_ptr<TField>> fields_;
};
