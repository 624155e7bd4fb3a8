#pragma once
// The server's ICE candidates of one peer connection, on their way to the session. A page can
// add a candidate only once it has the offer, so candidates that the stack reports before the
// first offer is sent wait here and follow it.
#include <functional>
#include <mutex>
#include <vector>

#include "mesaj/Mesaj.h"

namespace talvik {

class AdayKuyrugu {
 public:
  // `gonder` writes to the session (callable from any thread, without the core's lock).
  explicit AdayKuyrugu(std::function<void(const msg&)> gonder) : gonder_(std::move(gonder)) {}

  // From the stack's callback thread: sent at once once the offer is out, else held.
  void ekle(msg aday);
  // After an offer was sent to the session; the first call sends what waits, in order.
  void teklifGitti();

 private:
  std::mutex mu_;  // taken after the core's lock, before the session's write lock
  const std::function<void(const msg&)> gonder_;
  bool teklifGitti_ = false;
  std::vector<msg> bekleyen_;
};

}  // namespace talvik
