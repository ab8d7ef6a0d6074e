// The constant tables of the template language: the built-in functions with their argument
// counts and result kinds, and the format functions that may wrap a value tag, with the result
// kinds each accepts and the number style it prints with. A TVqFormatSpec is the parsed form of
// one format-function call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "organizer/reports/udf.h"

// Ids of the built-in functions (user-defined functions have ids 0 and up).
enum TVqBaseFunctionId : int {
  fnSUM = -1,
  fnCTN = -2,
  fnCTS = -3,
  fnVAR = -4,
  fnReserved_EQN = -5,
  fnReserved_LTN = -6,
  fnReserved_GTN = -7,
  fnReserved_LTEQN = -8,
  fnReserved_GTEQN = -9,
  fnReserved_EQS = -10,
  fnReserved_LTS = -11,
  fnReserved_GTS = -12,
  fnReserved_LTEQS = -13,
  fnReserved_GTEQS = -14,
  fnReserved_EQB = -15,
  fnReserved_LTB = -16,
  fnReserved_GTB = -17,
  fnReserved_LTEQB = -18,
  fnReserved_GTEQB = -19,
  fnIF = -20,
  fnWHILE = -21,
  fnBrackets = -22,  // a bracketed expression: the function with the empty name
};

struct TVqBaseFunction {
  int Id;
  const char* Name;
  int ArgMin;
  int ArgMax;
  TVqUDFResultType Result;
};

// The 22 built-in functions; row i holds id -(i + 1).
extern const std::array<TVqBaseFunction, 22> TVQBaseFunctionIDs;

// Ids of the format functions.
enum TVqFormatId : int32_t {
  fmtNOFORMAT = 0,
  fmtFEXP = 1,
  fmtFFIX = 2,
  fmtFNUM = 3,
  fmtFCUR = 4,
  fmtFIMG = 5,
  fmtFLNK = 6,
  fmtFFIXR = 7,
  fmtFNUMR = 8,
  fmtFDTM = 9,
  fmtFBOOL = 10,
  fmtFRTF = 11,
};

// How a numeric format prints its number.
enum class TVqNumberStyle : uint8_t { None, Exponent, Fixed, Number, Currency };

struct TVqBaseFormat {
  TVqFormatId Id;
  const char* Name;
  int ArgMin;
  int ArgMax;
  uint8_t Accepts;  // bit k set: a function of result kind k may be wrapped; 0xFF: any
  TVqNumberStyle Style;
  bool Marks;  // the whole and fraction marks replace the decimal part (FFIXR, FNUMR)
};

// The 12 format functions; row i holds id i.
extern const std::array<TVqBaseFormat, 12> TVqBaseFormatIDs;

// True for the six formats that print numbers (FEXP, FFIX, FNUM, FCUR, FFIXR, FNUMR).
bool IsNumericFormat(int32_t format_id);

// The format of a printed value.
struct TVqFormatSpec {
  int32_t FormatId = fmtNOFORMAT;
  // The precision of numeric styles, the picture format index of FIMG, the string-table index
  // of the format text of FDTM.
  int32_t Width = 18;
  int32_t Digits = 2;  // decimals of numeric styles

  bool operator==(const TVqFormatSpec&) const = default;
};
