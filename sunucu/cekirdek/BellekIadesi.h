#pragma once
// Free heap pages handed back to the system a second after a connection or session ends, once
// however many end in that second: the allocator keeps them otherwise.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <atomic>

namespace talvik {

class BellekIadesi {
 public:
  // The timer is made here, with the server, so that its machinery's descriptors exist from the
  // start.
  explicit BellekIadesi(boost::asio::any_io_executor yurutucu) : saat_(std::move(yurutucu)) {}

  // Callable from any thread.
  void planla();

 private:
  std::atomic<bool> planli_{false};
  boost::asio::steady_timer saat_;
};

}  // namespace talvik
