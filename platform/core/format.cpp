// Printf-style formatting into std::string.
#include "platform/core/format.h"

#include <cstdio>

std::string FormatV(const char* format, va_list args) {
  char small[256];
  va_list copy;
  // vsnprintf uses up the list it reads, so the measuring pass gets a copy and args stays fresh
  // for the second pass.
  va_copy(copy, args);
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return std::string();
  // Strictly less, since 256 characters would leave no room for the terminating zero.
  if (static_cast<size_t>(needed) < sizeof small) return std::string(small, needed);
  std::string out(static_cast<size_t>(needed), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}
