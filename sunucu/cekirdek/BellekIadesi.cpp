/*
 * Turns many requests into one delayed release by means of an atomic flag.
 */
#include "cekirdek/BellekIadesi.h"

#include <chrono>

#include "platform/Sistem.h"

namespace talvik {

void BellekIadesi::planla() {
  if (planli_.exchange(true)) return;
  saat_.expires_after(std::chrono::seconds(1));
  saat_.async_wait([this](boost::system::error_code hataKodu) {
    if (hataKodu) return;  // the server is going away
    // Cleared before the release, so a request made during it plans another.
    planli_ = false;
    bosBellegiIadeEt();
  });
}

}  // namespace talvik
