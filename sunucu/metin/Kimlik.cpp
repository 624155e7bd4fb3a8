#include "metin/Kimlik.h"

#include <cstdlib>

#include "platform/Sistem.h"

namespace talvik {

std::string newID() {
  unsigned char bayt[6];
  // Guessable identifiers would let anyone act as another session; better not to run at all.
  if (!rastgeleDoldur(bayt)) std::abort();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char b : bayt) {
    id += kHex[b >> 4];
    id += kHex[b & 0xF];
  }
  return id;
}

}  // namespace talvik
