/*
 * Wraps glibc calls; localtime_r fills the caller's own struct, so threads share no static buffer.
 */
#include <malloc.h>

#include <cstring>

#include "platform/Sistem.h"

namespace talvik {

std::tm yerelZaman(std::time_t t) {
  std::tm yerel{};
  localtime_r(&t, &yerel);
  return yerel;
}

std::string sistemHataMetni(int kod) { return std::strerror(kod); }

void bosBellegiIadeEt() { malloc_trim(0); }

}  // namespace talvik
