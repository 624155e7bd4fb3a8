#pragma once
#include <string>
#include <vector>

namespace talvik {

// The computer's IPv4 interface addresses, in the system's order, without loopback and
// link-local ones. Never fails: an error gives an empty list.
std::vector<std::string> yerelIPler();

// Logs the page's address on each of ipler, for home-network members.
void yerelAdresleriYaz(int port, const std::vector<std::string>& ipler);

}  // namespace talvik
