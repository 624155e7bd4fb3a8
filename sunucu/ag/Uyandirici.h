#pragma once
// Ends another thread's timed wait early: the network monitor sleeps until its next check, and a
// notice that the addresses changed wakes it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace talvik {

class Uyandirici {
 public:
  using Saat = std::chrono::steady_clock;

  // From any thread. Wake-ups that come while nobody waits are kept, as one.
  void uyandir();
  // Until woken or until son; true when woken, and the wake-up is used up.
  bool bekle(Saat::time_point son);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool uyandi_ = false;
};

}  // namespace talvik
