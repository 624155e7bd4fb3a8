/*
 * Reads local time and trims the heap through the Microsoft C runtime.
 */
#include <windows.h>
#include <malloc.h>

#include "platform/Sistem.h"

namespace talvik {

std::tm yerelZaman(std::time_t t) {
  std::tm yerel{};
  localtime_s(&yerel, &t);
  return yerel;
}

void bosBellegiIadeEt() { _heapmin(); }

}  // namespace talvik
