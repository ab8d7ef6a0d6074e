// Binary writer and reader: the one place where stored byte formats of the class-library
// kind (little-endian integers, length-prefixed texts) are encoded and decoded. Sits on top
// of the streams of platform/core and is used by every layer that stores such records.
#include "platform/core/binary_io.h"

#include <limits>

namespace {

const char kInvalidFormat[] = "Invalid stream format";

}  // namespace

void TBinaryWriter::WriteInt32(int32_t value) {
  // Converting to unsigned first makes the shifts work on the plain bit pattern: -2 becomes
  // 0xFFFFFFFE and is stored as FE FF FF FF, whatever the machine's own byte order.
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  stream_.WriteBuffer(bytes, 4);
}

void TBinaryWriter::WriteByte(uint8_t value) { stream_.WriteBuffer(&value, 1); }

void TBinaryWriter::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

void TBinaryWriter::WriteString(const std::string& text) {
  // The length field is signed 32-bit, so a larger size would not survive the cast below. Checking
  // first means nothing has been written when this throws.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw EStreamError("Text too long for stream");
  WriteInt32(static_cast<int32_t>(text.size()));
  stream_.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

int64_t TBinaryReader::Remaining() {
  const int64_t left = stream_.Size() - stream_.Position();
  // A position beyond the end yields 0, so the length and count checks never compare against a
  // negative number.
  return left > 0 ? left : 0;
}

int32_t TBinaryReader::ReadInt32() {
  uint8_t bytes[4];
  stream_.ReadBuffer(bytes, 4);
  const uint32_t v = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                     (static_cast<uint32_t>(bytes[2]) << 16) |
                     (static_cast<uint32_t>(bytes[3]) << 24);
  return static_cast<int32_t>(v);
}

uint8_t TBinaryReader::ReadByte() {
  uint8_t value = 0;
  stream_.ReadBuffer(&value, 1);
  return value;
}

bool TBinaryReader::ReadBoolean() { return ReadByte() != 0; }

std::string TBinaryReader::ReadString() {
  const int32_t length = ReadInt32();
  if (length < 0) throw EStreamError(kInvalidFormat);
  // Must come before the allocation: a length of 0x7FFFFFFF with one byte left fails here instead
  // of first reserving about 2 GB.
  if (length > Remaining()) throw EStreamError("Stream read error");
  std::string text(static_cast<size_t>(length), '\0');
  stream_.ReadBuffer(text.data(), length);
  return text;
}

int32_t TBinaryReader::ReadCount(int64_t min_entry_size) {
  Assert(min_entry_size >= 0, "Negative entry size", "binary_io");
  const int32_t count = ReadInt32();
  if (count < 0) throw EStreamError(kInvalidFormat);
  // Dividing the remaining bytes avoids the overflow that count * min_entry_size could cause. With
  // 8 bytes left and 4-byte entries the limit is 2, so a count of 3 throws. A minimum size of 0
  // skips this check, and the count is then bounded only by being non-negative.
  if (min_entry_size > 0 && count > Remaining() / min_entry_size)
    throw EStreamError("Stream read error");
  return count;
}
