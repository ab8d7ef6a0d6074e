// The built-in function and format-function tables.
#include "organizer/reports/function_tables.h"

namespace {

// Defines the built-in functions and the format functions as constant tables that are indexed by
// id, so the order of the rows is part of their meaning. The masks here turn a result kind into a
// bit, and a format lists the kinds it accepts by combining them. IsNumericFormat answers from the
// style column of the format table.
constexpr uint8_t kValue = 1 << udfrTVqReportVariable;
constexpr uint8_t kPicture = 1 << udfrTPicture;
constexpr uint8_t kAny = 0xFF;

}  // namespace

// RunFunction's caller finds a row as -id - 1, so IF with id -20 must stay at index 19. The
// comparisons form three groups of five in the order =, <, >, <=, >=, which RunFunction relies on
// to decode them. The totals and VAR yield nothing.
const std::array<TVqBaseFunction, 22> TVQBaseFunctionIDs = {{
    {fnSUM, "SUM", 2, 3, udfrNil},
    {fnCTN, "CTN", 2, 3, udfrNil},
    {fnCTS, "CTS", 2, 3, udfrNil},
    {fnVAR, "VAR", 1, 10000, udfrNil},
    {fnReserved_EQN, "Reserved_EQN", 2, 2, udfrTVqReportVariable},
    {fnReserved_LTN, "Reserved_LTN", 2, 2, udfrTVqReportVariable},
    {fnReserved_GTN, "Reserved_GTN", 2, 2, udfrTVqReportVariable},
    {fnReserved_LTEQN, "Reserved_LTEQN", 2, 2, udfrTVqReportVariable},
    {fnReserved_GTEQN, "Reserved_GTEQN", 2, 2, udfrTVqReportVariable},
    {fnReserved_EQS, "Reserved_EQS", 2, 2, udfrTVqReportVariable},
    {fnReserved_LTS, "Reserved_LTS", 2, 2, udfrTVqReportVariable},
    {fnReserved_GTS, "Reserved_GTS", 2, 2, udfrTVqReportVariable},
    {fnReserved_LTEQS, "Reserved_LTEQS", 2, 2, udfrTVqReportVariable},
    {fnReserved_GTEQS, "Reserved_GTEQS", 2, 2, udfrTVqReportVariable},
    {fnReserved_EQB, "Reserved_EQB", 2, 2, udfrTVqReportVariable},
    {fnReserved_LTB, "Reserved_LTB", 2, 2, udfrTVqReportVariable},
    {fnReserved_GTB, "Reserved_GTB", 2, 2, udfrTVqReportVariable},
    {fnReserved_LTEQB, "Reserved_LTEQB", 2, 2, udfrTVqReportVariable},
    {fnReserved_GTEQB, "Reserved_GTEQB", 2, 2, udfrTVqReportVariable},
    {fnIF, "IF", 1, 1, udfrTVqReportVariable},
    {fnWHILE, "WHILE", 1, 1, udfrTVqReportVariable},
    {fnBrackets, "", 1, 1, udfrTVqReportVariable},
}};

// FIMG is the one format that takes a picture as well as a value. FFIXR and FNUMR share the styles
// of FFIX and FNUM and differ in the marks flag.
const std::array<TVqBaseFormat, 12> TVqBaseFormatIDs = {{
    {fmtNOFORMAT, "NOFORMAT", 1, 1, kAny, TVqNumberStyle::None, false},
    {fmtFEXP, "FEXP", 1, 2, kValue, TVqNumberStyle::Exponent, false},
    {fmtFFIX, "FFIX", 1, 2, kValue, TVqNumberStyle::Fixed, false},
    {fmtFNUM, "FNUM", 1, 2, kValue, TVqNumberStyle::Number, false},
    {fmtFCUR, "FCUR", 1, 2, kValue, TVqNumberStyle::Currency, false},
    {fmtFIMG, "FIMG", 1, 2, kValue | kPicture, TVqNumberStyle::None, false},
    {fmtFLNK, "FLNK", 1, 1, kValue, TVqNumberStyle::None, false},
    {fmtFFIXR, "FFIXR", 1, 2, kValue, TVqNumberStyle::Fixed, true},
    {fmtFNUMR, "FNUMR", 1, 2, kValue, TVqNumberStyle::Number, true},
    {fmtFDTM, "FDTM", 2, 2, kValue, TVqNumberStyle::None, false},
    {fmtFBOOL, "FBOOL", 1, 1, kValue, TVqNumberStyle::None, false},
    {fmtFRTF, "FRTF", 1, 1, kValue, TVqNumberStyle::None, false},
}};

// The range is tested before the table is indexed, so -1 or 12 gives false instead of reading
// outside it.
bool IsNumericFormat(int32_t format_id) {
  return format_id >= 0 && format_id < static_cast<int32_t>(TVqBaseFormatIDs.size()) &&
         TVqBaseFormatIDs[static_cast<size_t>(format_id)].Style != TVqNumberStyle::None;
}
