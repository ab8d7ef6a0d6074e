// Fields of the dataset layer: typed access to one column of a dataset's current record.
// Each field converts between its native data (read and written through the dataset) and
// the As... forms; the dataset decides which record buffer the data lives in.
#include "platform/db/field.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/format.h"
#include "platform/core/string_list.h"
#include "platform/db/dataset.h"
#include "platform/db/time_stamp.h"

// ---------------------------------------------------------------------------------------
// TField

TField::TField(TFieldType type) : data_type_(type) {}

TField::~TField() = default;

// Zero is accepted; only negative sizes are refused.
void TField::SetSize(int size) {
  if (size < 0) DatabaseError(Format("Invalid field size %d", size));
  size_ = size;
}

// GetData copies this many bytes while validating, so a type that keeps its value in a native
// buffer has to override it.
int TField::DataSize() const { return 0; }

// Gives -1 both for a field without a dataset and for one its dataset does not list.
int TField::Index() const { return dataset_ ? dataset_->Fields().IndexOf(this) : -1; }

const std::string& TField::DisplayName() const {
  return display_label_.empty() ? field_name_ : display_label_;
}

// Returns false for null. With a null buffer nothing is copied and the call only answers whether a
// value exists, which is how IsNull uses it. During validation the answer comes from the proposed
// value and not from the record, so a handler reading the field sees what is about to be stored.
bool TField::GetData(void* buffer) const {
  if (validating_) {
    if (validate_buffer_ && buffer) std::memcpy(buffer, validate_buffer_, DataSize());
    return validate_buffer_ != nullptr;
  }
  if (!dataset_) DatabaseError(Format("Field '%s' has no dataset", DisplayName().c_str()));
  return dataset_->GetFieldData(this, buffer);
}

void TField::SetData(const void* buffer) {
  if (!dataset_) DatabaseError(Format("Field '%s' has no dataset", DisplayName().c_str()));
  const TDataSetState state = dataset_->State();
  // The read-only test covers stored fields in edit and insert states only. Writes in other states
  // go on to the dataset, which applies its own rules.
  if ((state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) &&
      field_kind_ == TFieldKind::fkData && read_only_)
    DatabaseError(Format("Field '%s' cannot be modified", DisplayName().c_str()),
                  dataset_->Name());
  dataset_->SetFieldData(this, buffer);
}

// Null means the data cannot be reached in place and the caller must use GetData; is_null counts
// only when a pointer comes back. Validation always takes the GetData path, since the record does
// not hold the proposed value.
const uint8_t* TField::NativeInPlace(int& length, bool& is_null) const {
  if (validating_ || !dataset_) return nullptr;
  return dataset_->FieldDataInPlace(this, length, is_null);
}

bool TField::IsNull() const {
  // A changed blob is judged by the size of its current content, so one that was emptied during
  // the edit reads as null.
  if (IsBlob() && modified_ && !validating_) return static_cast<const TBlobField*>(this)->BlobSize() == 0;
  return !GetData(nullptr);
}

Variant TField::Value() const { return GetAsVariant(); }

// Null and empty variants become Clear here, so the typed setters are reached from this path only
// with a real value.
void TField::SetValue(const Variant& value) {
  if (VarIsNullOrEmpty(value)) {
    Clear();
    return;
  }
  SetVariantValue(value);
}

void TField::Validate(const void* buffer) {
  // Without a handler there is nothing to check, and the field never enters the validating state.
  if (!OnValidate) return;
  validating_ = true;
  validate_buffer_ = buffer;
  // Restores the field even when the handler throws to reject the value. Otherwise later reads
  // would keep going to a buffer that belongs to the finished call.
  struct Reset {
    TField* field;
    ~Reset() {
      field->validating_ = false;
      field->validate_buffer_ = nullptr;
    }
  } reset{this};
  OnValidate(*this);
}

void TField::Change() {
  if (OnChange) OnChange(*this);
}

void TField::FocusControl() {
  // The event carries a single integer, so the field travels as its own address.
  if (dataset_) dataset_->DataEvent(TDataEvent::deFocusControl, reinterpret_cast<intptr_t>(this));
}

void TField::CheckCanModify() const {
  // Stricter than the test in SetData: calculated fields, fields without a dataset and datasets
  // that do not allow changes are refused in any state.
  if (read_only_ || field_kind_ == TFieldKind::fkCalculated || !dataset_ || !dataset_->CanModify())
    DatabaseError(Format("Field '%s' cannot be modified", DisplayName().c_str()),
                  dataset_ ? dataset_->Name() : std::string());
}

void TField::AccessError(const char* type_name) const {
  DatabaseError(Format("Cannot access field '%s' as type %s", DisplayName().c_str(), type_name),
                dataset_ ? dataset_->Name() : std::string());
}

// Takes doubles so that integer and float fields can share one message.
void TField::RangeError(double value, double min, double max) const {
  DatabaseError(Format("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                       FloatToText(value).c_str(), DisplayName().c_str(), FloatToText(min).c_str(),
                       FloatToText(max).c_str()),
                dataset_ ? dataset_->Name() : std::string());
}

// These defaults make an unsupported conversion an error that names the field and the type. A
// field class overrides just the forms it can offer. No value is returned, because AccessError
// ends in DatabaseError, which throws.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const std::string&) { AccessError("String"); }
int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerValue(int32_t) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetVariantValue(const Variant&) { AccessError("Variant"); }

// ---------------------------------------------------------------------------------------
// TStringField

TStringField::TStringField() : TField(ftString) { SetSize(20); }

std::string TStringField::GetAsString() const {
  // Read for every row shown or walked: from the record where the dataset has it, else
  // through the stack for a field of usual size. The text ends at its first zero.
  const size_t size = static_cast<size_t>(std::max(DataSize(), 1));
  int length = 0;
  bool is_null = false;
  if (const uint8_t* data = NativeInPlace(length, is_null)) {
    if (is_null) return std::string();
    const char* text = reinterpret_cast<const char*>(data);
    // Reading is bounded twice: by the bytes the record holds and by one less than the native
    // size. With a DataSize of 21 at most 20 characters are taken, even if no zero is found.
    return std::string(text, strnlen(text, std::min(static_cast<size_t>(length), size - 1)));
  }
  char local[256];
  std::vector<char> large;
  char* buffer = local;
  // Values of more than 256 bytes go to the heap; shorter ones avoid an allocation for each row.
  if (size > sizeof local) {
    large.resize(size);
    buffer = large.data();
  }
  std::memset(buffer, 0, size);
  if (!GetData(buffer)) return std::string();
  // The last byte is forced to zero so that a value filling the whole buffer still ends inside it.
  buffer[size - 1] = '\0';
  return std::string(buffer, strnlen(buffer, size));
}

void TStringField::SetAsStringValue(const std::string& value) {
  // A text that is too long is refused, not cut. The length is counted in bytes, so a multi-byte
  // character uses up more than one.
  if (static_cast<int>(value.size()) > Size())
    DatabaseError(Format("Value of %d characters is too long for field '%s' (at most %d)",
                         static_cast<int>(value.size()), DisplayName().c_str(), Size()),
                  DataSet() ? DataSet()->Name() : std::string());
  // The whole native size is zero-filled first, so a short value is followed by zeros and the
  // reader finds its end.
  std::vector<char> buffer(static_cast<size_t>(DataSize()), '\0');
  std::memcpy(buffer.data(), value.data(), value.size());
  SetData(buffer.data());
}

int32_t TStringField::GetAsInteger() const {
  // Null reads as 0, so a caller that must tell it from a stored zero has to ask IsNull first.
  if (IsNull()) return 0;
  try {
    // Variant does the parsing; its own error is turned into the EDatabaseError that callers of
    // this layer expect.
    return Variant(GetAsString()).AsInteger();
  } catch (const EVariantError&) {
    DatabaseError(Format("'%s' is not a valid integer value", GetAsString().c_str()));
  }
}

void TStringField::SetAsIntegerValue(int32_t value) { SetAsStringValue(Format("%d", value)); }

double TStringField::GetAsFloat() const {
  if (IsNull()) return 0;
  double number = 0;
  if (!TextToFloat(GetAsString(), &number))
    DatabaseError(Format("'%s' is not a valid floating point value", GetAsString().c_str()));
  return number;
}

void TStringField::SetAsFloatValue(double value) { SetAsStringValue(FloatToText(value)); }

bool TStringField::GetAsBoolean() const {
  const std::string text = UpperCase(Trim(GetAsString()));
  // Only the first letter counts after trimming and upper-casing: "yes" and "True" are true, and
  // so is "table". Null gives an empty text and hence false.
  return !text.empty() && (text[0] == 'T' || text[0] == 'Y');
}

void TStringField::SetAsBooleanValue(bool value) { SetAsStringValue(value ? "T" : "F"); }

TDateTime TStringField::GetAsDateTime() const {
  if (IsNull()) return 0;
  TDateTime moment = 0;
  if (!TextToDateTime(GetAsString(), &moment))
    DatabaseError(Format("'%s' is not a valid date and time", GetAsString().c_str()));
  return moment;
}

void TStringField::SetAsDateTimeValue(TDateTime value) { SetAsStringValue(DateTimeToText(value)); }

Variant TStringField::GetAsVariant() const {
  // Keeps null apart from an empty string, which GetAsString alone cannot do.
  return IsNull() ? Variant::Null() : Variant(GetAsString());
}

void TStringField::SetVariantValue(const Variant& value) { SetAsStringValue(value.AsString()); }

// ---------------------------------------------------------------------------------------
// Integer fields

namespace {

// 64-bit limits let a wide input be compared before it is narrowed to the 32 bits the setters
// take.
struct IntegerRange {
  int64_t min;
  int64_t max;
};

IntegerRange NativeRange(TFieldType type) {
  switch (type) {
    case ftSmallint: return {-32768, 32767};
    case ftWord: return {0, 65535};
    // Covers the integer types stored in four bytes, ftAutoInc among them.
    default: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  }
}

}  // namespace

TIntegerField::TIntegerField(TFieldType type) : TField(type) {}

// Has to agree with the copies in the getter and setter below, which move two bytes for ftSmallint
// and ftWord and four for the rest.
int TIntegerField::DataSize() const {
  return DataType() == ftSmallint || DataType() == ftWord ? 2 : 4;
}

int32_t TIntegerField::GetAsInteger() const {
  // Starts as zeros, so a record with fewer bytes than expected leaves the remaining ones zero
  // instead of undefined.
  uint8_t buffer[4] = {};
  int length = 0;
  bool is_null = false;
  if (const uint8_t* data = NativeInPlace(length, is_null)) {
    if (is_null) return 0;
    if (length >= static_cast<int>(sizeof buffer))
      std::memcpy(buffer, data, sizeof buffer);
    else if (length > 0)
      std::memcpy(buffer, data, static_cast<size_t>(length));
  } else if (!GetData(buffer)) {
    return 0;
  }
  switch (DataType()) {
    // The same two bytes mean different numbers by type: 0xFFFF is -1 as ftSmallint and 65535 as
    // ftWord. Copying with memcpy also avoids reading from a misaligned address.
    case ftSmallint: {
      int16_t v;
      std::memcpy(&v, buffer, 2);
      return v;
    }
    case ftWord: {
      uint16_t v;
      std::memcpy(&v, buffer, 2);
      return v;
    }
    default: {
      int32_t v;
      std::memcpy(&v, buffer, 4);
      return v;
    }
  }
}

void TIntegerField::SetAsIntegerValue(int32_t value) {
  IntegerRange range = NativeRange(DataType());
  // Two zeros mean that no limits were set. As soon as one is non-zero both apply and replace the
  // native range: a minimum of 0 and a maximum of 10 accept 0 to 10.
  if (min_value_ != 0 || max_value_ != 0) range = {min_value_, max_value_};
  if (value < range.min || value > range.max)
    RangeError(value, static_cast<double>(range.min), static_cast<double>(range.max));
  uint8_t buffer[4] = {};
  if (DataSize() == 2) {
    // Keeps the low 16 bits, so -1 is stored as 0xFFFF and reads back as -1 from an ftSmallint
    // field.
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(buffer, &v, 2);
  } else {
    std::memcpy(buffer, &value, 4);
  }
  SetData(buffer);
}

std::string TIntegerField::GetAsString() const {
  return IsNull() ? std::string() : std::to_string(GetAsInteger());
}

void TIntegerField::SetAsStringValue(const std::string& value) {
  // Blank text means no value and clears the field, where zero would be a real number.
  if (Trim(value).empty()) {
    Clear();
    return;
  }
  int64_t number = 0;
  if (!TextToInt64(value, &number))
    DatabaseError(Format("'%s' is not a valid integer value", value.c_str()));
  const IntegerRange range = NativeRange(DataType());
  // Checked before the cast, which would otherwise change the number silently: 4294967297 would be
  // stored as 1. The field's own limits are checked afterwards by SetAsIntegerValue.
  if (number < range.min || number > range.max)
    RangeError(static_cast<double>(number), static_cast<double>(range.min),
               static_cast<double>(range.max));
  SetAsIntegerValue(static_cast<int32_t>(number));
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

void TIntegerField::SetAsFloatValue(double value) {
  // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
  // 4.
  const double rounded = std::nearbyint(value);
  const IntegerRange range = NativeRange(DataType());
  // Written as a negated test so that NaN, which fails every comparison, is also refused before
  // the cast.
  if (!(rounded >= static_cast<double>(range.min) && rounded <= static_cast<double>(range.max)))
    RangeError(value, static_cast<double>(range.min), static_cast<double>(range.max));
  SetAsIntegerValue(static_cast<int32_t>(rounded));
}

Variant TIntegerField::GetAsVariant() const {
  return IsNull() ? Variant::Null() : Variant(GetAsInteger());
}

void TIntegerField::SetVariantValue(const Variant& value) {
  int64_t number = 0;
  try {
    // Read as 64 bits for the same reason as the text form: the range test must see the full
    // number.
    number = value.AsInt64();
  } catch (const EVariantError& e) {
    DatabaseError(e.Message());
  }
  const IntegerRange range = NativeRange(DataType());
  if (number < range.min || number > range.max)
    RangeError(static_cast<double>(number), static_cast<double>(range.min),
               static_cast<double>(range.max));
  SetAsIntegerValue(static_cast<int32_t>(number));
}

// ---------------------------------------------------------------------------------------
// TBooleanField

bool TBooleanField::GetAsBoolean() const {
  // A boolean takes two bytes in the native data. Any non-zero value reads as true, while the
  // setter writes only 0 or 1.
  uint16_t v = 0;
  if (!GetData(&v)) return false;
  return v != 0;
}

void TBooleanField::SetAsBooleanValue(bool value) {
  const uint16_t v = value ? 1 : 0;
  SetData(&v);
}

std::string TBooleanField::GetAsString() const {
  if (IsNull()) return std::string();
  return GetAsBoolean() ? "True" : "False";
}

void TBooleanField::SetAsStringValue(const std::string& value) {
  // Accepts whole words only, in any case and with spaces around them, unlike the string field,
  // which looks at one letter. Blank text clears the field and anything else is an error.
  const std::string text = UpperCase(Trim(value));
  if (text.empty()) {
    Clear();
  } else if (text == "TRUE" || text == "T" || text == "YES" || text == "Y") {
    SetAsBooleanValue(true);
  } else if (text == "FALSE" || text == "F" || text == "NO" || text == "N") {
    SetAsBooleanValue(false);
  } else {
    DatabaseError(Format("'%s' is not a valid boolean value for field '%s'", value.c_str(),
                         DisplayName().c_str()));
  }
}

Variant TBooleanField::GetAsVariant() const {
  return IsNull() ? Variant::Null() : Variant(GetAsBoolean());
}

void TBooleanField::SetVariantValue(const Variant& value) {
  try {
    SetAsBooleanValue(value.AsBoolean());
  } catch (const EVariantError& e) {
    DatabaseError(e.Message());
  }
}

// ---------------------------------------------------------------------------------------
// TFloatField, TCurrencyField

TFloatField::TFloatField(TFieldType type) : TField(type) {}

double TFloatField::GetAsFloat() const {
  double v = 0;
  if (!GetData(&v)) return 0;
  return v;
}

void TFloatField::SetAsFloatValue(double value) {
  // Infinity and NaN are stopped first; NaN would otherwise pass the limit test below, since both
  // of its comparisons are false.
  if (!std::isfinite(value))
    DatabaseError(Format("Invalid floating point value for field '%s'", DisplayName().c_str()));
  // As with integers, two zero limits mean none were set.
  if ((min_value_ != 0 || max_value_ != 0) && (value < min_value_ || value > max_value_))
    RangeError(value, min_value_, max_value_);
  SetData(&value);
}

std::string TFloatField::GetAsString() const {
  return IsNull() ? std::string() : FloatToText(GetAsFloat());
}

void TFloatField::SetAsStringValue(const std::string& value) {
  if (Trim(value).empty()) {
    Clear();
    return;
  }
  double number = 0;
  if (!TextToFloat(value, &number))
    DatabaseError(Format("'%s' is not a valid floating point value", value.c_str()));
  SetAsFloatValue(number);
}

int32_t TFloatField::GetAsInteger() const {
  try {
    // Goes through Variant so that a number it cannot convert raises an error instead of an
    // undefined cast. Null arrives here as 0.
    return Variant(GetAsFloat()).AsInteger();
  } catch (const EVariantError& e) {
    DatabaseError(e.Message());
  }
}

void TFloatField::SetAsIntegerValue(int32_t value) { SetAsFloatValue(value); }

Variant TFloatField::GetAsVariant() const {
  return IsNull() ? Variant::Null() : Variant(GetAsFloat());
}

void TFloatField::SetVariantValue(const Variant& value) {
  try {
    SetAsFloatValue(value.AsDouble());
  } catch (const EVariantError& e) {
    DatabaseError(e.Message());
  }
}

// Values are stored and checked just as in a float field; the difference shows in the variant,
// which is marked as currency below.
TCurrencyField::TCurrencyField() : TFloatField(ftCurrency) { SetCurrency(true); }

Variant TCurrencyField::GetAsVariant() const {
  return IsNull() ? Variant::Null() : Variant::FromCurrency(GetAsFloat());
}

// ---------------------------------------------------------------------------------------
// Date and time fields

TDateTimeField::TDateTimeField(TFieldType type) : TField(type) {}

// Date and time fields hold a four-byte part of the time stamp, and the combined type holds an
// eight-byte double.
int TDateTimeField::DataSize() const { return DataType() == ftDateTime ? 8 : 4; }

TDateTime TDateTimeField::GetAsDateTime() const {
  // Outside validation the dataset hands the value out, maybe without the native data.
  TDateTime value = 0;
  // Null comes back as 0, which is also a valid moment, so GetAsString and GetAsVariant ask IsNull
  // first.
  if (!Validating() && DataSet()) return DataSet()->GetFieldDateTime(this, value) ? value : 0;
  uint8_t buffer[8] = {};
  // While validating, the proposed native data is decoded here, because the dataset would hand out
  // the value still in the record.
  return GetData(buffer) ? NativeDataToDateTime(DataType(), buffer) : 0;
}

void TDateTimeField::SetAsDateTimeValue(TDateTime value) {
  // Tested before the conversion, so a moment outside the time stamp's range never reaches the
  // record.
  if (!DateTimeFitsTimeStamp(value))
    DatabaseError(Format("Invalid date and time for field '%s'", DisplayName().c_str()));
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  uint8_t buffer[8] = {};
  // Each type stores only its own part: a date field drops the time of day, a time field drops the
  // day, and the combined type keeps both as one count of milliseconds.
  switch (DataType()) {
    case ftDate:
      std::memcpy(buffer, &stamp.Date, 4);
      break;
    case ftTime:
      std::memcpy(buffer, &stamp.Time, 4);
      break;
    default: {
      const double msecs = TimeStampToMSecs(stamp);
      std::memcpy(buffer, &msecs, 8);
    }
  }
  SetData(buffer);
}

std::string TDateTimeField::GetAsString() const {
  if (IsNull()) return std::string();
  const TDateTime value = GetAsDateTime();
  // Zero in a time field is midnight and not a missing value, since null was handled above, so it
  // gets its text here.
  if (DataType() == ftTime && value == 0) return "00:00:00";
  return DateTimeToText(value);
}

void TDateTimeField::SetAsStringValue(const std::string& value) {
  if (Trim(value).empty()) {
    Clear();
    return;
  }
  TDateTime moment = 0;
  if (!TextToDateTime(value, &moment))
    DatabaseError(Format("'%s' is not a valid date and time", value.c_str()));
  SetAsDateTimeValue(moment);
}

double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }
void TDateTimeField::SetAsFloatValue(double value) { SetAsDateTimeValue(value); }

Variant TDateTimeField::GetAsVariant() const {
  return IsNull() ? Variant::Null() : Variant::FromDateTime(GetAsDateTime());
}

void TDateTimeField::SetVariantValue(const Variant& value) {
  try {
    SetAsDateTimeValue(value.AsDateTime());
  } catch (const EVariantError& e) {
    DatabaseError(e.Message());
  }
}

// ---------------------------------------------------------------------------------------
// Blob fields

TBlobField::TBlobField(TFieldType type) : TField(type) {}

int64_t TBlobField::BlobSize() const {
  // Opens a read stream just to ask for its length, so each call has that cost. A missing stream
  // counts as size 0. The cast is needed because the dataset takes a non-const field.
  std::unique_ptr<TStream> stream =
      DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), TBlobStreamMode::bmRead);
  return stream ? stream->Size() : 0;
}

void TBlobField::LoadFromStream(TStream& source) {
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(this, TBlobStreamMode::bmWrite);
  // No stream for writing means the field cannot be changed now, and this is reported before
  // anything is read from the source.
  if (!stream) DatabaseError(Format("Field '%s' cannot be modified", DisplayName().c_str()));
  stream->CopyFrom(source, 0);
}

void TBlobField::SaveToStream(TStream& dest) const {
  std::unique_ptr<TStream> stream =
      DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), TBlobStreamMode::bmRead);
  // An empty or missing blob leaves the destination untouched.
  if (stream && stream->Size() > 0) dest.CopyFrom(*stream, 0);
}

std::string TBlobField::GetAsString() const {
  return DataSet()->GetBlobContent(const_cast<TBlobField*>(this));
}

void TBlobField::SetAsStringValue(const std::string& value) {
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(this, TBlobStreamMode::bmWrite);
  if (!stream) DatabaseError(Format("Field '%s' cannot be modified", DisplayName().c_str()));
  // The write stream lives until the end of the function, so it is released after the whole text
  // has been written, or when the write throws.
  stream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
}

Variant TBlobField::GetAsVariant() const {
  return IsNull() ? Variant::Null() : Variant(GetAsString());
}

void TBlobField::SetVariantValue(const Variant& value) { SetAsStringValue(value.AsString()); }

// ---------------------------------------------------------------------------------------

std::unique_ptr<TField> CreateFieldForType(TFieldType type) {
  // ftBlob and ftFmtMemo share the plain blob class and differ only in the type passed to it. The
  // new field has no dataset until TFields::Add gives it one.
  switch (type) {
    case ftString: return std::make_unique<TStringField>();
    case ftSmallint: return std::make_unique<TSmallintField>();
    case ftInteger: return std::make_unique<TIntegerField>();
    case ftWord: return std::make_unique<TWordField>();
    case ftAutoInc: return std::make_unique<TAutoIncField>();
    case ftBoolean: return std::make_unique<TBooleanField>();
    case ftFloat: return std::make_unique<TFloatField>();
    case ftCurrency: return std::make_unique<TCurrencyField>();
    case ftDate: return std::make_unique<TDateField>();
    case ftTime: return std::make_unique<TTimeField>();
    case ftDateTime: return std::make_unique<TDateTimeField>();
    case ftBlob: return std::make_unique<TBlobField>(ftBlob);
    case ftMemo: return std::make_unique<TMemoField>();
    case ftGraphic: return std::make_unique<TGraphicField>();
    case ftFmtMemo: return std::make_unique<TBlobField>(ftFmtMemo);
    default:
      DatabaseError(Format("Field type %s is not supported", FieldTypeName(type).c_str()));
  }
}

// ---------------------------------------------------------------------------------------
// TFields

TField& TFields::Add(std::unique_ptr<TField> field) {
  // The list takes ownership and ties the field to its dataset. The returned reference stays valid
  // while the list grows, since the vector moves pointers and not the fields themselves.
  field->SetDataSet(dataset_);
  fields_.push_back(std::move(field));
  return *fields_.back();
}

void TFields::Remove(TField* field) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if (it->get() == field) {
      // Erasing destroys the field, so the caller's pointer is dead afterwards. The loop must stop
      // here because the iterator is no longer valid. A field that is not in the list is ignored.
      fields_.erase(it);
      return;
    }
  }
}

int TFields::IndexOf(const TField* field) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].get() == field) return static_cast<int>(i);
  return -1;
}

TField* TFields::FindField(const std::string& name) const {
  for (const auto& field : fields_)
    if (SameText(field->FieldName(), name)) return field.get();
  return nullptr;
}

// For callers that need the field to exist: a missing name is an error here, where FindField
// returns null.
TField& TFields::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (!field)
    DatabaseError(Format("Field '%s' not found", name.c_str()),
                  dataset_ ? dataset_->Name() : std::string());
  return *field;
}

TField* TFields::FieldByNumber(int field_no) const {
  for (const auto& field : fields_)
    if (field->FieldNo() == field_no) return field.get();
  return nullptr;
}
