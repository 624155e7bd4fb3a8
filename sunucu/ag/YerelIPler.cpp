#include "ag/YerelIPler.h"

#include "gunluk/Log.h"
#include "rtc/platform/HostAddresses.h"

namespace talvik {

// The engine offers exactly these as host candidates.
std::vector<std::string> yerelIPler() { return rtc::hostAddresses(); }

void yerelAdresleriYaz(int port, const std::vector<std::string>& ipler) {
  for (const auto& ip : ipler) logYaz("Ağdan:            http://%s:%d", ip.c_str(), port);
}

}  // namespace talvik
