#pragma once
// Word from the system that this computer's IPv4 addresses changed: a network that came up, went
// away or got a new address from DHCP. Only IPv4: everything the server offers and maps is IPv4,
// and IPv6 address churn (privacy addresses, router adverts anyone on the LAN can send) would
// only wake the receiver for nothing. One call per notice; a burst of changes is a burst of
// calls, which the receiver settles itself.
#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>

#include "temel/Hata.h"

namespace talvik {

class AdresDegisimi {
 public:
  virtual ~AdresDegisimi() = default;
};

// Calls degisti on ex after every notice, until the returned watcher is destroyed.
Sonuc<std::unique_ptr<AdresDegisimi>> adresDegisimiIzle(boost::asio::any_io_executor ex, std::function<void()> degisti);

}  // namespace talvik
