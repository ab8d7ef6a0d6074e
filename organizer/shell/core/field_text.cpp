// Display texts of field values.
#include "organizer/shell/core/field_text.h"

#include <cstdint>

#include "platform/core/date_time.h"
#include "platform/core/locale_format.h"
#include "platform/db/field.h"

std::string FieldDisplayText(const TField& field) {
  const TFieldType type = field.DataType();
  if (!field.IsNull() && (type == ftFloat || type == ftCurrency))
    return FloatToStrF(field.AsFloat(), TFloatFormat::ffGeneral, 15, 0);
  if (field.IsNull() || (type != ftDate && type != ftDateTime)) return field.AsString();
  const TDateTime value = field.AsDateTime();
  if (type == ftDateTime && static_cast<int64_t>(value) == 0)
    return FormatDateTime("tt", value);
  return FormatDateTime("c", value);
}
