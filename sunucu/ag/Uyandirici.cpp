/*
 * Keeps a wake-up as a flag under the mutex, so one sent before the wait begins still ends it.
 */
#include "ag/Uyandirici.h"

namespace talvik {

void Uyandirici::uyandir() {
  {
    std::lock_guard kilit(mu_);
    uyandi_ = true;
  }
  cv_.notify_all();
}

bool Uyandirici::bekle(Saat::time_point son) {
  std::unique_lock kilit(mu_);
  const bool uyandi = cv_.wait_until(kilit, son, [this] { return uyandi_; });
  uyandi_ = false;
  return uyandi;
}

}  // namespace talvik
