/*
 * Sends while holding the mutex, so a new candidate cannot overtake the waiting ones; gonder_ must
 * not call back into the queue.
 */
#include "cekirdek/AdayKuyrugu.h"

namespace talvik {

void AdayKuyrugu::ekle(msg aday) {
  std::lock_guard kilit(mu_);
  if (!teklifGitti_) {
    bekleyen_.push_back(std::move(aday));
    return;
  }
  gonder_(aday);
}

void AdayKuyrugu::teklifGitti() {
  std::lock_guard kilit(mu_);
  if (teklifGitti_) return;
  teklifGitti_ = true;
  for (const auto& aday : bekleyen_) gonder_(aday);
  bekleyen_.clear();
}

}  // namespace talvik
