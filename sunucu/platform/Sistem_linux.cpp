#include <malloc.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/Sistem.h"

namespace talvik {

std::tm yerelZaman(std::time_t t) {
  std::tm yerel{};
  localtime_r(&t, &yerel);
  return yerel;
}

bool rastgeleDoldur(std::span<unsigned char> hedef) {
  std::size_t alinan = 0;
  while (alinan < hedef.size()) {
    const ssize_t n = ::getrandom(hedef.data() + alinan, hedef.size() - alinan, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    alinan += static_cast<std::size_t>(n);
  }
  return true;
}

std::string sistemHataMetni(int kod) { return std::strerror(kod); }

void bosBellegiIadeEt() { malloc_trim(0); }

}  // namespace talvik
