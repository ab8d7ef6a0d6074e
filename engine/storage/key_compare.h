// Comparison of key texts and floating-point key values, behind the engine's indexes and
// datasets. Two collations exist: soANSI (CompareAnsiKeyText, CompareWideKeyText), a fixed
// built-in case-aware collation that does not depend on the machine's locale, so every
// machine sharing a database file agrees on index order; and soASCII (CompareAsciiKeyText),
// plain byte order.
#pragma once

// The soANSI collation over UTF-8 texts of the given byte lengths. Letters compare by base
// letter first (accents and case set aside; "a" < "b" < "ç" < "d"), then by accent, then,
// unless case_insensitive, lower case before upper case; a text that is a prefix of the other
// sorts first. A zero byte ends a text. When the texts collate equal, the result is 0 with
// partial set and length1 - length2 otherwise. Returns negative, zero or positive.
int CompareAnsiKeyText(const void* first, const void* second, int length1, int length2,
                       bool case_insensitive, bool partial);

// Byte order over the first min(length1, length2) bytes, with a..z folded to upper case when
// case_insensitive; when those are equal, 0 with partial set and length1 - length2 otherwise.
int CompareAsciiKeyText(const void* first, const void* second, int length1, int length2,
                        bool case_insensitive, bool partial);

// The soANSI collation over UTF-16 (little-endian) texts of the given byte lengths; with
// partial set both are first cut to the smaller length. A zero character ends a text.
int CompareWideKeyText(const void* first, const void* second, int length1, int length2,
                       bool case_insensitive, bool partial);

// -1 when a < b, 1 when a > b, 0 otherwise.
int CompareFloatValues(double a, double b);
