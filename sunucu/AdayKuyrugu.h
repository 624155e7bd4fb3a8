#pragma once
// The server's ICE candidates of one peer connection, on their way to the session. A page can
// add a candidate only once it has the offer, so candidates that the stack reports before the
// first offer is sent wait here and follow it.
#include <memory>
#include <mutex>
#include <vector>

#include "Mesaj.h"

namespace talvik {

struct Client;

class AdayKuyrugu {
 public:
  explicit AdayKuyrugu(std::weak_ptr<Client> c) : c_(std::move(c)) {}

  // From the stack's callback thread: sent at once once the offer is out, else held.
  void ekle(msg aday);
  // After an offer was sent to the session; the first call sends what waits, in order.
  void teklifGitti();

 private:
  std::mutex mu_;  // taken after Server::mu, before the session's write lock
  const std::weak_ptr<Client> c_;
  bool teklifGitti_ = false;
  std::vector<msg> bekleyen_;
};

}  // namespace talvik
