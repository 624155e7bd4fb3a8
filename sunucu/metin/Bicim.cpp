/*
 * Formats in two passes: the first only measures the text, the second writes it into a string of
 * that size.
 */
#include "metin/Bicim.h"

#include <cstdio>

namespace talvik {

std::string bicimleV(const char* bicim, va_list args) {
  va_list kopya;
  // Each pass uses up its argument list, so the measuring one gets a copy.
  va_copy(kopya, args);
  const int n = std::vsnprintf(nullptr, 0, bicim, kopya);
  va_end(kopya);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  // The extra byte is for the terminator, which lands on the string's own.
  std::vsnprintf(s.data(), s.size() + 1, bicim, args);
  return s;
}

std::string bicimle(const char* bicim, ...) {
  va_list args;
  va_start(args, bicim);
  std::string s = bicimleV(bicim, args);
  va_end(args);
  return s;
}

}  // namespace talvik
