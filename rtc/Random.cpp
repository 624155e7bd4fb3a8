/*
 * Fills integers with bytes from OpenSSL's generator and builds tokens from them, one 32-bit draw
 * per character.
 */
#include "rtc/Random.h"

#include <openssl/rand.h>

#include <array>

namespace rtc {
namespace {

template <class T>
T randomValue() {
  T v{};
  RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v);
  return v;
}

}  // namespace

std::uint32_t randomU32() { return randomValue<std::uint32_t>(); }
std::uint64_t randomU64() { return randomValue<std::uint64_t>(); }

std::string randomToken(std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(length, 'a');
  // The minus one leaves out the literal's closing NUL: 62 characters, indexes 0 to 61.
  for (char& c : s) c = kAlphabet[randomU32() % (sizeof kAlphabet - 1)];
  return s;
}

}  // namespace rtc
