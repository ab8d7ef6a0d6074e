// The kinds of SQL tokens and sets of them. Every parser stores and compares these values,
// so their numbers are fixed: new kinds may only be added at the end.
#pragma once

#include <cstdint>
#include <initializer_list>

// The kind of one token. stTableAlias, stPredicate, ustFunc and ustFloat are never produced
// by the tokenizer; ustAdd is the sign "+", ustAddWord the word ADD.
enum TSQLTokenType : uint8_t {
  stUnknown = 0,
  stTableName = 1,
  stTableAlias = 2,
  stFieldName = 3,
  stAscending = 4,
  stDescending = 5,
  stSelect = 6,
  stFrom = 7,
  stWhere = 8,
  stGroupBy = 9,
  stHaving = 10,
  stUnion = 11,
  stPlan = 12,
  stOrderBy = 13,
  stForUpdate = 14,
  stEnd = 15,
  stPredicate = 16,
  stValue = 17,
  ustStringLiteral = 18,
  stIsNull = 19,
  stIsNotNull = 20,
  stLike = 21,
  stAnd = 22,
  stOr = 23,
  stNumber = 24,
  stComment = 25,
  stDistinct = 26,
  stComma = 27,
  stLParen = 28,
  stRParen = 29,
  ustAdd = 30,
  ustSub = 31,
  ustMult = 32,
  ustDiv = 33,
  ustBetween = 34,
  ustAS = 35,
  ustCase = 36,
  ustWhen = 37,
  ustThen = 38,
  ustNullif = 39,
  ustCoalesce = 40,
  ustJoin = 41,
  ustInner = 42,
  ustOuter = 43,
  ustLeft = 44,
  ustRight = 45,
  ustCross = 46,
  ustNatural = 47,
  ustFull = 48,
  ustAggFunc = 49,
  ustFunc = 50,
  ustDataType = 51,
  ustParameter = 52,
  ustCast = 53,
  ustNot = 54,
  ustIn = 55,
  ustCompOperator = 56,
  ustNull = 57,
  ustTrue = 58,
  ustFalse = 59,
  ustStrFunc = 60,
  ustFor = 61,
  ustConcatenate = 62,
  ustOn = 63,
  ustUsing = 64,
  ustEscape = 65,
  ustNotLike = 66,
  ustNotBetween = 67,
  ustNotIn = 68,
  ustChar = 69,
  ustInt = 70,
  ustSmallInt = 71,
  ustFloat = 72,
  ustDate = 73,
  ustTime = 74,
  ustTimeStamp = 75,
  ustDecimal = 76,
  ustVarChar = 77,
  ustNumeric = 78,
  ustBoolean = 79,
  ustMoney = 80,
  ustBlob = 81,
  ustExtract = 82,
  ustYear = 83,
  ustMonth = 84,
  ustDay = 85,
  ustHour = 86,
  ustMinute = 87,
  ustSecond = 88,
  ustCurrentDate = 89,
  ustCurrentTime = 90,
  ustCurrentTimestamp = 91,
  ustAll = 92,
  ustExists = 93,
  ustAny = 94,
  ustSome = 95,
  ustInsert = 96,
  ustInto = 97,
  ustValues = 98,
  ustDelete = 99,
  ustUpdate = 100,
  ustSet = 101,
  ustCreate = 102,
  ustTable = 103,
  ustAddWord = 104,
  ustDrop = 105,
  ustAlter = 106,
  ustColumn = 107,
  ustPrimaryKey = 108,
  ustIndex = 109,
  ustAutoInc = 110,
  ustUnique = 111,
  ustType = 112,
  ustTo = 113,
  ustTemporary = 114,
};

// True for the kinds that open a section of a statement: SELECT .. FOR UPDATE (6 .. 14),
// INSERT, DELETE and UPDATE.
inline bool IsSectionKind(int kind) {
  return (kind >= stSelect && kind <= stForUpdate) || kind == ustInsert || kind == ustDelete ||
         kind == ustUpdate;
}

// Number of token kinds (the values 0 .. kSQLTokenTypeCount-1).
constexpr int kSQLTokenTypeCount = 115;

// Name of a token kind as written above ("stSelect"); "" for values out of range.
const char* SQLTokenTypeName(int kind);

// A set of token kinds: a 15-byte bit set over the values 0 .. 119. Values above 119 are
// never members.
class TSQLTokenTypes {
 public:
  TSQLTokenTypes() = default;
  TSQLTokenTypes(std::initializer_list<int> kinds) {
    for (int kind : kinds) Include(kind);
  }

  bool Contains(int kind) const {
    return kind >= 0 && kind < kBits && (bits_[kind / 8] & (1u << (kind % 8))) != 0;
  }
  // Values outside 0 .. 119 are ignored.
  void Include(int kind) {
    if (kind >= 0 && kind < kBits) bits_[kind / 8] |= static_cast<uint8_t>(1u << (kind % 8));
  }
  void Exclude(int kind) {
    if (kind >= 0 && kind < kBits) bits_[kind / 8] &= static_cast<uint8_t>(~(1u << (kind % 8)));
  }
  bool Empty() const {
    for (uint8_t byte : bits_)
      if (byte != 0) return false;
    return true;
  }
  bool operator==(const TSQLTokenTypes& other) const = default;

 private:
  static constexpr int kBits = 120;
  uint8_t bits_[15] = {};  // bit k of the set is bit k%8 of byte k/8
};
