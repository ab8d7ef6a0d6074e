// Printf-style formatting into std::string, the way the class library's Format is used
// throughout the system ("%d", "%5d", "%10s", "%.2d", "%x"). Strings are passed as
// const char* (use .c_str()).
#pragma once

#include <cstdarg>
#include <string>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);
