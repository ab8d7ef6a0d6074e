// TIniFile: settings kept in a Windows-style INI file ("[Section]" lines followed by
// "Key=Value" lines). Sections and keys are matched without regard to letter case, a section
// name may hold blanks ("[7 - Settings]") and is written as it is given, and a rewrite keeps
// the order of the sections, keys, comments and blank lines already in the file.
//
// Several running programs share one settings file, so the object keeps nothing in memory
// but the file's name: every read reads the file as it is now, and every write reads it
// again under an exclusive lock, changes the one entry and puts the new text in place with a
// rename, so readers see either the old or the new file and no writer's change is lost.
#pragma once

#include <string>

#include "platform/core/exception.h"

class TStringList;

// A settings file that cannot be written.
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

class TIniFile {
 public:
  explicit TIniFile(std::string file_name) : file_name_(std::move(file_name)) {}

  const std::string& FileName() const { return file_name_; }

  // ---- reads: a missing file, section or key gives the default, never an error.
  // The value of the key's first occurrence in the section's first occurrence, without the
  // blanks around it; a value enclosed in a pair of double or single quotes loses them.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& default_value) const;
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& ident, int default_value) const;
  // An integer other than 0 is true; a value that is no integer gives the default.
  bool ReadBool(const std::string& section, const std::string& ident, bool default_value) const;
  // A number with "." as the decimal separator; anything else gives the default.
  double ReadFloat(const std::string& section, const std::string& ident,
                   double default_value) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  // Replaces keys with the key names of the section, in file order (first occurrences).
  void ReadSection(const std::string& section, TStringList& keys) const;
  // Replaces sections with the section names, in file order.
  void ReadSections(TStringList& sections) const;
  // Replaces values with the section's "Key=Value" pairs, in file order.
  void ReadSectionValues(const std::string& section, TStringList& values) const;

  // ---- writes: each raises EIniFileException "Unable to write to <file>" when the file
  // cannot be written. A missing file or section is created.
  // Line breaks in value become blanks; a value with blanks at either end, or one enclosed
  // in quotes, is written in double quotes so that it reads back as it was given.
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  // Written as "1" or "0".
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  // Written in the shortest form that reads back as the same number ("9", "0.25").
  void WriteFloat(const std::string& section, const std::string& ident, double value);
  // Removes the section with its keys; nothing when it does not exist.
  void EraseSection(const std::string& section);
  // Removes the key; nothing when it does not exist.
  void DeleteKey(const std::string& section, const std::string& ident);

 private:
  std::string file_name_;
};
