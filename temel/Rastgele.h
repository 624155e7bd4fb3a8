#pragma once
// The one random source of the tree: the system's cryptographic generator through OpenSSL.
// Identifiers, keys and credentials that could be guessed would let anyone act as somebody
// else, so a generator that fails ends the program rather than hand out weak values.
#include <cstddef>
#include <span>

namespace talvik::temel {

void rastgeleDoldur(std::span<std::byte> hedef);

template <class T>
T rastgele() {
  T deger{};
  rastgeleDoldur(std::as_writable_bytes(std::span(&deger, 1)));
  return deger;
}

}  // namespace talvik::temel
