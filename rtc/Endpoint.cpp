/*
 * Formats an IPv4 endpoint as text; ip is kept in host byte order, hence the htonl.
 */
#include "rtc/Endpoint.h"

#include <arpa/inet.h>

namespace rtc {

std::string Endpoint::ipText() const {
  in_addr a{htonl(ip)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::string Endpoint::toString() const { return ipText() + ":" + std::to_string(port); }

}  // namespace rtc
