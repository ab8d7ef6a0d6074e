// Common routines of the engine: small helpers for paths, lists and wide buffers, the
// user, machine and system names recorded by the lock manager, header and key sizes, and
// the privilege bit tables used by the security manager. Bottom layer of the engine.
#include "engine/storage/common_routines.h"

#include <time.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/storage/utf8_decode.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"
#include "platform/core/system_info.h"
#include "platform/core/tick.h"

std::string AddTrailingBackslash(const std::string& path) {
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (path.empty() || path.back() == separator) return path;
  return path + separator;
}

void SemicolonTextToList(const std::string& text, TStringList& list) {
  list.Clear();
  if (text.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = text.find(';', start);
    list.Add(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
}

void StringToWideBuffer(const std::string& text, char16_t* buffer, int size) {
  Assert(size >= 1, "Wide buffer has no room", "qvoCommon");
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int used = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += static_cast<size_t>(DecodeUtf8Char(bytes + i, text.size() - i, &c));
    if (c >= kStrayUtf8Byte) c = 0xFFFD;
    const int units = c >= 0x10000 ? 2 : 1;
    if (used + units > size - 1) break;
    if (units == 2) {
      buffer[used++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      buffer[used++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      buffer[used++] = static_cast<char16_t>(c);
    }
  }
  buffer[used] = 0;
}

std::string GetLoginUserName() { return SystemUserName(); }

std::string GetLocalComputerName() { return SystemComputerName(); }

std::string GetOSVersionText() {
  SystemVersion version;
  if (!GetSystemVersion(&version)) return "unknown";
  // Neither of the two platform ids the prefix knows applies here.
  return "XX: " + Format(" %d.%d.%d.%d ", 0, version.major, version.minor, version.patch) + " " +
         version.system + " " + version.release;
}

std::string GetLastSystemErrorText() {
  const int error = errno;
  char text[256] = {};
  // The GNU strerror_r returns the text, which may or may not be in text.
  const char* message = strerror_r(error, text, sizeof text);
  if (message == nullptr || *message == '\0') return "The error type could not be determined";
  return message;
}

uint64_t EngineTickCount() {
  // A walk asks for the time on every row it serves from a read-ahead batch, whose lifetime
  // is seconds: the coarse clock (steps of a few milliseconds) is plenty and costs a fraction
  // of the precise one.
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return MonotonicMilliseconds();
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

int TableHeaderSize(int count) {
  const int64_t bytes = 48 + 6 * static_cast<int64_t>(count);
  const int64_t rounded = bytes <= 0 ? 0 : (bytes + 255) / 256 * 256;
  if (rounded != 256) throw Exception("Debug check -  header size <> 256");
  return 256;
}

int CoreDataSize(TFieldType type) {
  switch (type) {
    case ftString:
    case ftSmallint:
    case ftWord:
    case ftWideString:
      return 2;
    case ftInteger:
    case ftAutoInc:
      return 4;
    case ftBoolean:
      return 1;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return 8;
    default:
      throw Exception("Error in setting CoreDataSize - field type not found: " +
                      FieldTypeName(type));
  }
}

namespace {

// 1-based position of bit in bits, 0 when absent.
template <size_t N>
int PositionOf(const uint32_t (&bits)[N], uint32_t bit) {
  for (size_t i = 0; i < N; ++i)
    if (bits[i] == bit) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

int ObjectPrivilegeIndex(uint32_t bit) { return PositionOf(kObjectPrivilegeBits, bit); }

uint32_t ObjectPrivilegeMask(int index) {
  const int selected = index & 0x7F;
  return selected >= 1 && selected <= 8 ? kObjectPrivilegeBits[selected - 1] : 0;
}

int SystemPrivilegeIndex(uint32_t bit) { return PositionOf(kSystemPrivilegeBits, bit); }

uint32_t SystemPrivilegeMask(int index) {
  return index >= 1 && index <= 4 ? kSystemPrivilegeBits[index - 1] : 0;
}
