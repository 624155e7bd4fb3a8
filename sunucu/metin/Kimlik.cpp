#include "metin/Kimlik.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace talvik {

std::string newID() {
  unsigned char bayt[6];
  std::size_t alinan = 0;
  while (alinan < sizeof bayt) {
    const ssize_t n = ::getrandom(bayt + alinan, sizeof bayt - alinan, 0);
    if (n < 0 && errno == EINTR) continue;
    // Guessable identifiers would let anyone act as another session; better not to run at all.
    if (n < 0) std::abort();
    alinan += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char b : bayt) {
    id += kHex[b >> 4];
    id += kHex[b & 0xF];
  }
  return id;
}

}  // namespace talvik
