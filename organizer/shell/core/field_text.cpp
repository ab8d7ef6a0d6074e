// Display texts of field values.
#include "organizer/shell/core/field_text.h"

#include <cstring>

#include "platform/core/date_time.h"
#include "platform/core/locale_format.h"
#include "platform/db/field.h"

namespace {

bool IsDateKind(TFieldType type) { return type == ftDate || type == ftDateTime; }

}  // namespace

std::string DateFieldDisplayText(TFieldType type, TDateTime value) {
  if (type == ftDateTime && static_cast<int64_t>(value) == 0) return FormatDateTime("tt", value);
  return FormatDateTime("c", value);
}

std::string FieldDisplayText(const TField& field) {
  const TFieldType type = field.DataType();
  const bool number = type == ftFloat || type == ftCurrency;
  // Other kinds give their own text, empty when null.
  if (!number && !IsDateKind(type)) return field.AsString();
  if (field.IsNull()) return field.AsString();
  if (number) return FloatToStrF(field.AsFloat(), TFloatFormat::ffGeneral, 15, 0);
  return DateFieldDisplayText(type, field.AsDateTime());
}

std::string TFieldTexts::Text(const TField& field) {
  const TFieldType type = field.DataType();
  if (!IsDateKind(type) || field.IsNull()) return FieldDisplayText(field);
  const TDateTime value = field.AsDateTime();
  uint64_t key = 0;
  std::memcpy(&key, &value, sizeof key);
  auto& texts = type == ftDate ? dates_ : date_times_;
  // A list of many distinct moments keeps no more than a bounded table.
  constexpr size_t kMostKept = size_t{1} << 16;
  if (texts.size() >= kMostKept) texts.clear();
  const auto [it, added] = texts.try_emplace(key);
  if (added) it->second = DateFieldDisplayText(type, value);
  return it->second;
}
