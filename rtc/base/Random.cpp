/*
 * Draws integers from the rastgele template and builds tokens from them, one 32-bit draw per
 * character.
 */
#include "rtc/base/Random.h"

#include "temel/Rastgele.h"

namespace rtc {

std::uint32_t randomU32() { return talvik::temel::rastgele<std::uint32_t>(); }
std::uint64_t randomU64() { return talvik::temel::rastgele<std::uint64_t>(); }

std::string randomToken(std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(length, 'a');
  // Modulo 62, the alphabet without its closing NUL.
  for (char& c : s) c = kAlphabet[randomU32() % (sizeof kAlphabet - 1)];
  return s;
}

}  // namespace rtc
