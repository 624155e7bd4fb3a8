/*
 * Writes six random bytes as hex, high half first, so 0x0A gives "0a" and the length stays 12.
 */
#include "metin/Kimlik.h"

#include <array>

#include "temel/Rastgele.h"

namespace talvik {

std::string newID() {
  const auto bayt = temel::rastgele<std::array<unsigned char, 6>>();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char b : bayt) {
    id += kHex[b >> 4];
    id += kHex[b & 0xF];
  }
  return id;
}

}  // namespace talvik
