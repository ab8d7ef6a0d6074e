// Colours as texts in settings files: the class library's name of a colour ("clBlack",
// "clYellow") where it has one, otherwise "$" followed by the $00BBGGRR value in eight
// hexadecimal digits ("$00104E4A"). Reading accepts the same names (in any letter case) and
// numbers in decimal or in hexadecimal after "$".
#pragma once

#include <cstdint>
#include <string>

// The text of a $00BBGGRR colour value.
std::string ColorToString(uint32_t color);

// Reads text as a colour into color. False, with color unchanged, when the text is neither a
// colour name nor a number from 0 to $00FFFFFF.
bool StringToColor(const std::string& text, uint32_t& color);

// The colour of text, or default_color when the text is no colour.
uint32_t StringToColorDef(const std::string& text, uint32_t default_color);
