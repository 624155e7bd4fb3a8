/*
 * Holds or sends candidates under one lock, so one arriving during the flush cannot overtake those
 * waiting; if the session is gone, they are dropped.
 */
#include "AdayKuyrugu.h"

#include "Client.h"

namespace talvik {

void AdayKuyrugu::ekle(msg aday) {
  std::lock_guard kilit(mu_);
  if (!teklifGitti_) {
    bekleyen_.push_back(std::move(aday));
    return;
  }
  if (const auto c = c_.lock()) c->send(aday);
}

void AdayKuyrugu::teklifGitti() {
  std::lock_guard kilit(mu_);
  if (teklifGitti_) return;
  teklifGitti_ = true;
  if (const auto c = c_.lock())
    for (const auto& aday : bekleyen_) c->send(aday);
  bekleyen_.clear();
}

}  // namespace talvik
