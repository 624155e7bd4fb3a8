#include "ag/YerelIPler.h"

#include "rtc/platform/HostAddresses.h"

namespace talvik {

// The engine offers exactly these as host candidates.
std::vector<std::string> yerelIPler() { return rtc::hostAddresses(); }

}  // namespace talvik
