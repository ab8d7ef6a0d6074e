// What the report engine needs to know of RTF syntax when it walks raw RTF bytes: which
// backslashes and braces are escaped, where a \binN payload ends and where a group closes.
//
// A backslash starts a control word, control symbol or escape only after an even run of
// backslashes (none counts as even): in "\\\par" the first two make a typed backslash and the
// third starts \par, while in "\\par" the word is typed text. A brace is a group delimiter on
// the same condition. The payload of \binN is the N bytes after the word's space delimiter.
#pragma once

#include <cstddef>
#include <string_view>

// The letters of control words and the digits of their parameters: ASCII only, whatever
// the code page (takes a char or an unsigned byte).
inline bool IsRtfLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsRtfDigit(int c) { return c >= '0' && c <= '9'; }

// True when an odd run of backslashes stands right before data[pos].
bool RtfEscapedAt(std::string_view data, size_t pos);

// For the backslash at data[pos] (REQUIRES: data[pos] == '\\'): the index after the sequence
// it starts when that sequence hides bytes from a brace count (a control symbol "\\", "\{" or
// "\}", or a \binN word with its delimiter and payload); pos + 1 for anything else. Never
// beyond data.size().
size_t RtfSkipBackslash(std::string_view data, size_t pos);

// Walks data from pos with depth groups already open and returns the index just after the "}"
// that closes the outermost of them, or npos when the data ends first. With depth 0, data[pos]
// is the "{" of the group to close.
size_t RtfGroupEnd(std::string_view data, size_t pos, int depth);

// True when data ends in a control word that has no delimiter yet (a backslash, letters and an
// optional parameter, the backslash not escaped), so that text written right after it would
// be read as part of the word ("\pard" and then "x" reads as the word \pardx).
bool RtfEndsInOpenControlWord(std::string_view data);
// True when c, written right after a control word without delimiter, would be taken into the
// word or eaten as its delimiter: a letter, digit, "-" or space. A space written between them
// keeps the two apart.
bool RtfWordTakes(char c);
