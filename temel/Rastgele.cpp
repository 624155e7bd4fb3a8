/*
 * Fills a byte span with random bytes or aborts the process, so callers have no failure to handle.
 */
#include "temel/Rastgele.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace talvik::temel {

void rastgeleDoldur(std::span<std::byte> hedef) {
  if (RAND_bytes(reinterpret_cast<unsigned char*>(hedef.data()), static_cast<int>(hedef.size())) == 1) return;
  std::fputs("talvik: the system's random source failed\n", stderr);
  std::abort();
}

}  // namespace talvik::temel
