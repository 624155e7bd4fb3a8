#pragma once
// An Endpoint as the system's IPv4 socket address, and back; for the per-system UDP files.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include "rtc/Endpoint.h"

namespace rtc {

inline sockaddr_in toSocketAddress(const Endpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.ip);
  a.sin_port = htons(e.port);
  return a;
}

inline Endpoint fromSocketAddress(const sockaddr_in& a) { return Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)}; }

}  // namespace rtc
