// What the URL and the numeric highlighters mark in a line of text: web, mail and FTP
// addresses, and numbers. Spans are in bytes of the UTF-8 text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct TTextSpan {
  size_t Start = 0;
  size_t Length = 0;
  bool operator==(const TTextSpan&) const = default;
};

// Addresses starting "http://", "https://", "ftp://", "mailto:" or "www." (letter case
// ignored) at the start of a word, up to the next blank, quote or angle bracket; punctuation
// that ends a sentence is not part of them.
std::vector<TTextSpan> FindUrls(std::string_view text);
// What goes before url to make the address a click opens: "http://" for a bare "www."
// address, nothing otherwise.
std::string_view UrlScheme(std::string_view url);
// Decimal numbers (digits, one decimal point between digits, an exponent) and hexadecimal
// numbers ("$1F", "0x1F") that do not stand inside a word.
std::vector<TTextSpan> FindNumbers(std::string_view text);
