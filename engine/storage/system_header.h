// The system header: the first 254 bytes of a database file, written raw (never
// page-encrypted) by the database component. It names the database, the machine, user and
// moment that created it, the database's sort order, its format version text and its
// security level, and carries a CRC-32 over a salted image of itself.
//
// Layout (little-endian; texts are UTF-16 code units ending with a zero unit, at most 29
// characters; the units after the zero are not significant):
//   0   2  header version, always 1          134 62 creating user name
//   2  62  database name                     196  4 reserved, 0
//   64 62  operating-system description      200  4 sort order (0 soANSI, 1 soASCII)
//   126 8  creation date-time (double)       204 42 format version text, at most 19 chars
//                                            246  4 security level (0, 1 or 2)
//                                            250  4 checksum
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/date_time.h"

inline constexpr int kSystemHeaderSize = 254;
inline constexpr int kSystemHeaderChecksumOffset = 250;
// Format version written by this engine, and the highest release number it reads.
inline constexpr const char* kDatabaseFormatVersion = "1.41.02";
inline constexpr int kDatabaseFormatRelease = 2;

// Security levels of the header.
inline constexpr int kSecurityOpen = 0;       // no master key
inline constexpr int kSecurityEncrypted = 1;  // master key needed
inline constexpr int kSecuritySecured = 2;    // master key, user name and password needed

// The header's fields in memory.
struct TSystemHeader {
  uint16_t HeaderVersion = 1;
  std::string DatabaseName;  // UTF-8; stored as at most 29 UTF-16 units
  std::string OSDescription;
  TDateTime CreationDate = 0;
  std::string UserName;
  uint32_t Reserved = 0;
  uint32_t SortOrder = 0;
  std::string Version;  // stored as at most 19 UTF-16 units
  uint32_t SecurityLevel = 0;
  uint32_t Checksum = 0;
};

// A fresh header: version 1, database_name, the running machine's description
// (GetOSVersionText) and login user, created at now, sort order 0, format version "1.41.02", level 0, checksum 0.
TSystemHeader NewSystemHeader(const std::string& database_name, TDateTime now);

// The 254 bytes of header. The checksum field holds header.Checksum as it is.
void EncodeSystemHeader(const TSystemHeader& header, uint8_t bytes[kSystemHeaderSize]);
// The fields of the 254 bytes; texts end at their first zero unit.
TSystemHeader DecodeSystemHeader(const uint8_t bytes[kSystemHeaderSize]);

// CRC-32 of the 256 bytes 0..255 followed by the header bytes with the checksum field 0.
uint32_t SystemHeaderChecksum(const uint8_t bytes[kSystemHeaderSize]);
// True when the stored checksum equals SystemHeaderChecksum.
bool SystemHeaderChecksumValid(const uint8_t bytes[kSystemHeaderSize]);

// Splits a version text "major.minor.release": each part up to the next full stop is read
// as a decimal integer (0 when it is not one). "1.41.02" gives 1, 41 and 2.
struct TDatabaseVersion {
  int Major = 0;
  int Minor = 0;
  int Release = 0;
};
TDatabaseVersion ParseDatabaseVersion(const std::string& text);
