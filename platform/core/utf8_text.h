// UTF-8 text character by character: decoding (a byte that starts no well-formed character is
// kept as a character of its own), encoding, and the case and the plain Latin letter of every
// character. Case mappings are one to one, so a text keeps its number of characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A byte b that starts no well-formed character decodes to kStrayUtf8Byte + b, and encodes back
// to that byte.
inline constexpr char32_t kStrayUtf8Byte = 0x110000;

// Decodes the character at text[at] into code_point and returns its length in bytes (1 to 4).
// Overlong forms, surrogates and values beyond U+10FFFF are stray bytes.
// REQUIRES: at < text.size().
size_t DecodeUtf8Char(std::string_view text, size_t at, char32_t& code_point);
// Appends the UTF-8 bytes of a code point (the byte itself for a stray byte).
void AppendUtf8(std::string& out, char32_t code_point);

std::u32string Utf8ToChars(std::string_view text);
std::string CharsToUtf8(std::u32string_view chars);
// The number of characters of the text.
size_t Utf8Length(std::string_view text);

// Upper and lower case of a character (simple mappings: "ß" stays "ß"); anything that is not
// a letter with a case is returned as it is.
char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);
// The text with every letter in upper (lower) case; stray bytes are kept.
std::string Utf8UpperCase(std::string_view text);
std::string Utf8LowerCase(std::string_view text);

// The plain letter under a Latin letter, in its case: 'N' for "Ñ", 'o' for "ö", 'L' for "Ł",
// 'A' for "Æ", 's' for "ß"; the letter itself for A-Z and a-z. 0 for every other character
// (digits, signs, letters of other scripts, and Latin letters without a plain letter beneath,
// such as "Þ").
char32_t LatinBaseLetter(char32_t c);
// The text with its first character replaced by the plain Latin letter beneath it, when it has
// one ("Núñez" for "Ñúñez", "Oz" for "Öz"): what a name is filed and sorted under by its initial.
std::string FilingText(std::string_view text);
// The order of texts filed by their initial, as the contact cards are: by FilingText (a
// name with an accented initial among the names of its plain letter: "Émile" among the E
// names, "Łukasz" among the L names), then by the texts' bytes. <0, 0 or >0.
int CompareFilingTexts(std::string_view a, std::string_view b);
