#pragma once
// Small, stateless address operations: which addresses are private, joining a host and a port,
// the local address toward a target, and the public address to announce to peers.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ag/AgDurum.h"
#include "temel/Hata.h"

namespace talvik {

// Private, loopback, link-local, unspecified or carrier-grade NAT (100.64.0.0/10). IPv4 in IPv6
// form counts as IPv4; text that is not an address gives false.
bool ozelIP(std::string_view ip);

// "host:port" or "[v6]:port"; a bare IPv6 address or a text without a port does not split.
std::optional<std::pair<std::string, std::string>> hostPortAyir(std::string_view adr);

// An IPv6 host goes in square brackets.
std::string hostPortBirlestir(std::string_view host, int port);

// adr unchanged when it names a port already (the user's port wins), else adr with port.
std::string adresPortlu(std::string_view adr, int port);

// A UDP socket connected to the first IPv4 address of host:port (connecting sends nothing).
Sonuc<boost::asio::ip::udp::socket> udpBagla(boost::asio::io_context& io, const std::string& host,
                                             const std::string& port);

// The local IPv4 address that a UDP socket toward host (with or without port; port 80 when
// none) would use. Connecting a UDP socket sends nothing.
Sonuc<std::string> yerelIPHedefe(std::string_view host);

// The IPv4 address to offer peers as the public one: empty behind carrier-grade NAT, without a
// public address, or when the address is private or does not resolve.
std::string DisIP(const AgDurum& d);

}  // namespace talvik
