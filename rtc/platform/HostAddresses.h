#pragma once
// The computer's own IPv4 addresses that a peer could reach: interfaces that are up, without
// loopback and link-local ones. The one scanner: the engine's host candidates and the addresses
// the server logs and reports come from here, so they never differ.
#include <string>
#include <vector>

namespace rtc {

// In the system's interface order; empty when the listing fails.
std::vector<std::string> hostAddresses();

}  // namespace rtc
