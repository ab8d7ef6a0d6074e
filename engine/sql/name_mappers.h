// Mappers recognise the names of aggregates, data types and string functions and give each
// name its code. The tokenizer asks them whether a word is such a name; the pre-parser stores
// the code in the token. Each mapper is made for one look-up and thrown away.
#pragma once

#include <string>

class TBaseMapper {
 public:
  virtual ~TBaseMapper() = default;

  // 0 for a name the mapper does not know, else the number of words of the name. next_word
  // is the word after name, for two-word names; pass "" when there is none.
  virtual int WordCount(const std::string& name, const std::string& next_word);
  // The name's code, 0 for an unknown name. Names compare ignoring case.
  virtual int GetCode(const std::string& name, const std::string& next_word) = 0;

 protected:
  int word_count_ = 0;  // word count of the last match
};

// COUNT 1, AVG 2, SUM 3, MAX 4, MIN 5.
class TAggFuncMapper : public TBaseMapper {
 public:
  int GetCode(const std::string& name, const std::string& next_word) override;
};

// SUBSTRING 1, UPPER 2, LOWER 3, TRIM 4.
class TStrFuncMapper : public TBaseMapper {
 public:
  int GetCode(const std::string& name, const std::string& next_word) override;
};

// Data type names to field types (the ordinal of TFieldType): CHARACTER, CHAR, VARCHAR
// ftString; NUMERIC, DECIMAL, DEC, FLOAT, REAL and DOUBLE PRECISION ftFloat; INTEGER, INT
// ftInteger; SMALLINT ftSmallint; DATE ftDate; TIME ftTime; TIMESTAMP ftDateTime.
// DOUBLE PRECISION is known as one word or as DOUBLE with next word PRECISION (2 words).
class TDataTypeMapper : public TBaseMapper {
 public:
  int GetCode(const std::string& name, const std::string& next_word) override;
};
