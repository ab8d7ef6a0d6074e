// Name-to-code tables for aggregates, data types and string functions, shared by the
// tokenizer (is this word such a name?) and the pre-parser (which code does it carry?).
#include "engine/sql/name_mappers.h"

#include "platform/core/string_list.h"
#include "platform/db/field_type.h"

namespace {

// Looks names up by scanning small static tables from the front, ignoring case. Code 0 means no
// match, so a table entry must never carry 0. GetCode also leaves the number of matched words in
// word_count_, and WordCount runs GetCode for that side effect alone.
struct NameCode {
  const char* name;
  int code;
};

template <size_t N>
int Lookup(const NameCode (&table)[N], const std::string& name) {
  for (const NameCode& entry : table)
    if (SameText(name, entry.name)) return entry.code;
  return 0;
}

}  // namespace

int TBaseMapper::WordCount(const std::string& name, const std::string& next_word) {
  // Cleared first, so an override that leaves the count alone on a miss still reports 0.
  word_count_ = 0;
  GetCode(name, next_word);
  return word_count_;
}

int TAggFuncMapper::GetCode(const std::string& name, const std::string&) {
  static const NameCode kTable[] = {{"COUNT", 1}, {"AVG", 2}, {"SUM", 3}, {"MAX", 4}, {"MIN", 5}};
  int code = Lookup(kTable, name);
  word_count_ = code != 0 ? 1 : 0;
  return code;
}

int TStrFuncMapper::GetCode(const std::string& name, const std::string&) {
  static const NameCode kTable[] = {{"SUBSTRING", 1}, {"UPPER", 2}, {"LOWER", 3}, {"TRIM", 4}};
  int code = Lookup(kTable, name);
  word_count_ = code != 0 ? 1 : 0;
  return code;
}

int TDataTypeMapper::GetCode(const std::string& name, const std::string& next_word) {
  static const NameCode kTable[] = {
      {"CHARACTER", ftString}, {"CHAR", ftString},   {"VARCHAR", ftString},
      {"NUMERIC", ftFloat},    {"DECIMAL", ftFloat}, {"DEC", ftFloat},
      {"INTEGER", ftInteger},  {"INT", ftInteger},   {"SMALLINT", ftSmallint},
      {"FLOAT", ftFloat},      {"REAL", ftFloat},    {"DOUBLE PRECISION", ftFloat},
      {"DATE", ftDate},        {"TIME", ftTime},     {"TIMESTAMP", ftDateTime}};
  int code = Lookup(kTable, name);
  word_count_ = code == 0 ? 0 : SameText(name, "DOUBLE PRECISION") ? 2 : 1;
  // The table holds only the joined spelling, so DOUBLE arriving alone has missed so far. DOUBLE
  // followed by PRECISION becomes ftFloat with 2 words; DOUBLE followed by anything else keeps
  // code 0.
  if (code == 0 && SameText(name, "DOUBLE") && SameText(next_word, "PRECISION")) {
    code = ftFloat;
    word_count_ = 2;
  }
  return code;
}
