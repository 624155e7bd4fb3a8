#pragma once
// printf-style formatting into a std::string (g++ 12 has no <format>).
#include <cstdarg>
#include <string>

namespace talvik {

std::string bicimle(const char* bicim, ...) __attribute__((format(TALVIK_PRINTF, 1, 2)));
std::string bicimleV(const char* bicim, va_list args);

}  // namespace talvik
