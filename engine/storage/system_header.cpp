// The system header of a database file: its byte image, its checksum and the parsing of its
// format version text. The database component (qvo_database.h) reads and writes the image
// through the disk manager; this unit only converts between the image and its fields.

#include "engine/storage/system_header.h"

#include <cstring>

#include "engine/storage/binary_le.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/crc32.h"

namespace {

// Converts the system header both ways: EncodeSystemHeader and DecodeSystemHeader work field by
// field at fixed offsets, with PutText and GetText handling the UTF-16 texts. Encoding copies the
// Checksum field as given, so a caller who wants a valid image encodes first, runs
// SystemHeaderChecksum over the result and stores the sum at kSystemHeaderChecksumOffset.
// ParseDatabaseVersion is independent of the image and works on the version text alone. The
// functions share no state.
constexpr int kNameOffset = 2;
constexpr int kOSOffset = 64;
constexpr int kDateOffset = 126;
constexpr int kUserOffset = 134;
constexpr int kReservedOffset = 196;
constexpr int kSortOrderOffset = 200;
constexpr int kVersionOffset = 204;
constexpr int kLevelOffset = 246;
constexpr int kNameUnits = 30;     // 29 characters and the zero unit
constexpr int kVersionUnits = 20;  // 19 characters and the zero unit

// units must not exceed kNameUnits, the size of wide. The buffer starts zeroed and all units are
// written, so units the conversion leaves untouched go out as zeros.
void PutText(uint8_t* at, const std::string& text, int units) {
  char16_t wide[kNameUnits] = {};
  StringToWideBuffer(text, wide, units);
  for (int i = 0; i < units; ++i) PutLE16(at + 2 * i, static_cast<uint16_t>(wide[i]));
}

// Expects a code point, not a surrogate half; GetText replaces lone halves before it calls this.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The UTF-16 text in the field of units code units, up to its first zero unit. A lone
// surrogate becomes U+FFFD.
std::string GetText(const uint8_t* at, int units) {
  std::string out;
  for (int i = 0; i < units; ++i) {
    char32_t c = GetLE16(at + 2 * i);
    if (c == 0) break;
    // The bound on i + 1 keeps the low half from being read beyond the field. A high surrogate in
    // the last unit drops to the branch below and becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const char32_t low = GetLE16(at + 2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half is then skipped.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// The decimal integer text holds, or 0 when it is not one.
int DecimalOrZero(const std::string& text) {
  if (text.empty()) return 0;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') i = 1;
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // Stops long digit strings before value can overflow. 2147483648 itself passes here so that
    // "-2147483648" can be read; without the minus sign it is refused after the loop.
    if (value > 2147483648LL) return 0;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return 0;
  return static_cast<int>(value);
}

}  // namespace

TSystemHeader NewSystemHeader(const std::string& database_name, TDateTime now) {
  TSystemHeader header;
  header.DatabaseName = database_name;
  header.OSDescription = GetOSVersionText();
  header.CreationDate = now;
  header.UserName = GetLoginUserName();
  header.Version = kDatabaseFormatVersion;
  return header;
}

void EncodeSystemHeader(const TSystemHeader& header, uint8_t bytes[kSystemHeaderSize]) {
  // The texts write 30 of their 31 units (the version 20 of 21), so two bytes after each are set
  // only here. The checksum covers them too.
  std::memset(bytes, 0, kSystemHeaderSize);
  PutLE16(bytes, header.HeaderVersion);
  PutText(bytes + kNameOffset, header.DatabaseName, kNameUnits);
  PutText(bytes + kOSOffset, header.OSDescription, kNameUnits);
  // Offset 126 is not a multiple of 8, so the double is copied as bytes instead of through a
  // double pointer.
  std::memcpy(bytes + kDateOffset, &header.CreationDate, sizeof(double));
  PutText(bytes + kUserOffset, header.UserName, kNameUnits);
  PutLE32(bytes + kReservedOffset, header.Reserved);
  PutLE32(bytes + kSortOrderOffset, header.SortOrder);
  PutText(bytes + kVersionOffset, header.Version, kVersionUnits);
  PutLE32(bytes + kLevelOffset, header.SecurityLevel);
  PutLE32(bytes + kSystemHeaderChecksumOffset, header.Checksum);
}

TSystemHeader DecodeSystemHeader(const uint8_t bytes[kSystemHeaderSize]) {
  TSystemHeader header;
  header.HeaderVersion = GetLE16(bytes);
  header.DatabaseName = GetText(bytes + kNameOffset, 31);
  header.OSDescription = GetText(bytes + kOSOffset, 31);
  std::memcpy(&header.CreationDate, bytes + kDateOffset, sizeof(double));
  header.UserName = GetText(bytes + kUserOffset, 31);
  header.Reserved = GetLE32(bytes + kReservedOffset);
  header.SortOrder = GetLE32(bytes + kSortOrderOffset);
  header.Version = GetText(bytes + kVersionOffset, 21);
  header.SecurityLevel = GetLE32(bytes + kLevelOffset);
  header.Checksum = GetLE32(bytes + kSystemHeaderChecksumOffset);
  return header;
}

uint32_t SystemHeaderChecksum(const uint8_t bytes[kSystemHeaderSize]) {
  uint8_t salted[256 + kSystemHeaderSize];
  for (int i = 0; i < 256; ++i) salted[i] = static_cast<uint8_t>(i);
  std::memcpy(salted + 256, bytes, kSystemHeaderSize);
  // The sum is taken with its own field zeroed, in the copy, so it does not depend on the stored
  // checksum and bytes stays unchanged.
  PutLE32(salted + 256 + kSystemHeaderChecksumOffset, 0);
  return Crc32(salted, sizeof salted);
}

bool SystemHeaderChecksumValid(const uint8_t bytes[kSystemHeaderSize]) {
  return SystemHeaderChecksum(bytes) == GetLE32(bytes + kSystemHeaderChecksumOffset);
}

TDatabaseVersion ParseDatabaseVersion(const std::string& text) {
  TDatabaseVersion version;
  std::string rest = text;
  size_t dot = rest.find('.');
  if (dot != std::string::npos) {
    version.Major = DecimalOrZero(rest.substr(0, dot));
    rest = rest.substr(dot + 1);
    dot = rest.find('.');
    if (dot != std::string::npos) {
      version.Minor = DecimalOrZero(rest.substr(0, dot));
      rest = rest.substr(dot + 1);
    }
  }
  version.Release = DecimalOrZero(rest);
  return version;
}
