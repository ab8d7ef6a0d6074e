// Display and plain texts of field values.
#include "organizer/shell/core/field_text.h"

#include <cstring>

#include "platform/core/date_time.h"
#include "platform/core/locale_format.h"
#include "platform/db/field.h"

namespace {

bool IsDateKind(TFieldType type) { return type == ftDate || type == ftDateTime; }
bool IsNumberKind(TFieldType type) { return type == ftFloat || type == ftCurrency; }

// The format of a date value: its date, its time of day, or both.
std::string DateValueFormat(TFieldType type, TDateTime value, const char* date, const char* time) {
  // The whole part of the value counts days and the fraction is the time of day, so a date-time of
  // 0.5 shows as noon with no date. The rule is limited to ftDateTime: an ftDate of 0 still shows
  // its date.
  if (type == ftDateTime && static_cast<int64_t>(value) == 0) return time;
  int hour = 0, min = 0, sec = 0, msec = 0;
  DecodeTime(value, hour, min, sec, msec);
  // Milliseconds count too, so a moment just after midnight is written with its time although
  // "hh:nn:ss" doesn't print them.
  const bool has_time = hour != 0 || min != 0 || sec != 0 || msec != 0;
  return has_time ? std::string(date) + " " + time : date;
}

}  // namespace

std::string DateFieldDisplayText(TFieldType type, TDateTime value) {
  return FormatDateTime(DateValueFormat(type, value, "ddddd", "t"), value);
}

std::string FieldDisplayText(const TField& field) {
  const TFieldType type = field.DataType();
  // Other kinds give their own text, empty when null.
  if (field.IsNull() || (!IsNumberKind(type) && !IsDateKind(type))) return field.AsString();
  if (IsNumberKind(type)) return FloatToStrF(field.AsFloat(), TFloatFormat::ffGeneral, 15, 0);
  return DateFieldDisplayText(type, field.AsDateTime());
}

std::string DatePlainText(TFieldType type, TDateTime value) {
  return FormatDateTime(DateValueFormat(type, value, "yyyy-mm-dd", "hh:nn:ss"), value,
                        EnglishFormatSettings());
}

std::string FieldPlainText(const TField& field) {
  const TFieldType type = field.DataType();
  if (field.IsNull() || (!IsNumberKind(type) && !IsDateKind(type))) return field.AsString();
  if (IsNumberKind(type))
    return FloatToStrF(field.AsFloat(), TFloatFormat::ffGeneral, 15, 0, EnglishFormatSettings());
  return DatePlainText(type, field.AsDateTime());
}

std::string TFieldTexts::Text(const TField& field) {
  const TFieldType type = field.DataType();
  // Only dates that hold a value go through the tables; numbers, other kinds and nulls are made
  // afresh on each call.
  if (!IsDateKind(type) || field.IsNull()) return FieldPlainText(field);
  const TDateTime value = field.AsDateTime();
  uint64_t key = 0;
  // Copying the bits makes the key exact, so only identical values share a text. It reads eight
  // bytes, so TDateTime must stay that wide.
  std::memcpy(&key, &value, sizeof key);
  // The kinds need separate tables because one value can have two texts: 0.5 is a time alone as
  // ftDateTime but includes its date as ftDate.
  auto& texts = type == ftDate ? dates_ : date_times_;
  // A list of many distinct moments keeps no more than a bounded table.
  constexpr size_t kMostKept = size_t{1} << 16;
  // At 65536 texts the whole table is dropped and refilled from there. Callers are unaffected,
  // since Text returns a copy and not a reference into the table.
  if (texts.size() >= kMostKept) texts.clear();
  const auto [it, added] = texts.try_emplace(key);
  if (added) it->second = DatePlainText(type, value);
  return it->second;
}
