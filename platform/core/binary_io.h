// Little-endian binary writer and reader over a TStream: 32-bit integers, single bytes and
// length-prefixed texts (a 32-bit byte length followed by the UTF-8 bytes, no terminator).
// The reader never trusts a length or count it reads: each is checked against the bytes
// that remain in the stream before anything is allocated or read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/stream.h"

// Writes values at the stream's position. Does not own the stream.
class TBinaryWriter {
 public:
  explicit TBinaryWriter(TStream& stream) : stream_(stream) {}

  void WriteInt32(int32_t value);
  void WriteByte(uint8_t value);
  // One byte: 1 for true, 0 for false.
  void WriteBoolean(bool value);
  // 32-bit byte length, then the bytes. Throws EStreamError for texts of 2 GB or more.
  void WriteString(const std::string& text);

 private:
  TStream& stream_;  // not owned
};

// Reads values from the stream's position. Does not own the stream. Every read that runs
// past the end throws EStreamError("Stream read error"); a negative or oversized length or
// count throws EStreamError("Invalid stream format").
class TBinaryReader {
 public:
  explicit TBinaryReader(TStream& stream) : stream_(stream) {}

  // Bytes between the position and the end of the stream.
  int64_t Remaining();

  int32_t ReadInt32();
  uint8_t ReadByte();
  // Any byte other than 0 reads as true.
  bool ReadBoolean();
  // A text written by TBinaryWriter::WriteString.
  std::string ReadString();
  // A 32-bit count of entries that each take at least min_entry_size bytes; throws when the
  // count is negative or the remaining bytes cannot hold that many entries.
  // REQUIRES: min_entry_size >= 0.
  int32_t ReadCount(int64_t min_entry_size);

 private:
  TStream& stream_;  // not owned
};
