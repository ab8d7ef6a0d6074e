// The pieces of an RTF document's header tables that a report run keeps: colours, the lists of
// font, colour, style and information entries, and the places in the body where the tables go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/string_list.h"

// An RGB colour of a colour table.
class TVqColor {
 public:
  TVqColor() = default;
  TVqColor(uint8_t red, uint8_t green, uint8_t blue) : red_(red), green_(green), blue_(blue) {}

  uint8_t Red() const { return red_; }
  void SetRed(uint8_t value) { red_ = value; }
  uint8_t Green() const { return green_; }
  void SetGreen(uint8_t value) { green_ = value; }
  uint8_t Blue() const { return blue_; }
  void SetBlue(uint8_t value) { blue_ = value; }
  // Red + Green * 256 + Blue * 65536.
  uint32_t AsColor() const;
  // Splits a value of that form into the three components (higher bits are ignored).
  void SetAsColor(uint32_t value);
  // The colour-table entry "\red R\green G\blue B;" (without spaces).
  std::string TableEntry() const;

 private:
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
};

using TVqColorArray = std::vector<TVqColor>;

// Font definitions, one per line as written inside "{\fonttbl" ... "}", such as
// "{\f0\fswiss\fcharset0 Arial;}".
class TVqFontStringList : public TStringList {};
// Colour definitions: line 0 is ";" (the automatic colour), every further line one
// "\red R\green G\blue B;"; a colour's number in the document is its line index.
class TVqColorStringList : public TStringList {};

// A place in the body: the body bytes From .. To are copied, then the table of Kind is written:
// the record kind of the table (rkFontTable, rkColorTable, rkStyleSheet, rkInfoGroup), or 0 at
// the end of the body, where nothing is written.
struct TVqOutTab {
  int32_t From = 0;
  int32_t To = 0;
  int32_t Kind = 0;
};

using TVqOutTabArray = std::vector<TVqOutTab>;
