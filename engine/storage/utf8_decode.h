// Decoding of single UTF-8 characters for the engine's text routines (LIKE matching, key
// collation, wide buffers). Bytes that do not form a well-formed character are taken one by
// one and reported as code points above the Unicode range.
#pragma once

#include <cstddef>
#include <cstdint>

// A byte b that starts no well-formed character decodes to kStrayUtf8Byte + b.
inline constexpr char32_t kStrayUtf8Byte = 0x110000;

// Decodes the character at text[0], looking at no more than available bytes. Returns its
// byte length (1 to 4) and stores its code point. REQUIRES: available >= 1.
int DecodeUtf8Char(const uint8_t* text, size_t available, char32_t* code_point);
