#pragma once
// Small, stateless address operations: which addresses are private, joining a host and a port,
// the local address toward a target, and the public address to announce to peers.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ag/AgDurum.h"
#include "ag/Baglam.h"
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

// An IPv6 address (one that is not IPv4 in IPv6 form).
bool ipv6Mi(std::string_view ip);

using Adresler = std::vector<boost::asio::ip::address>;
// A name lookup that knows no deadline: the system's, or a test's own.
using AdCozucu = std::function<Sonuc<Adresler>(const std::string& host)>;
Sonuc<Adresler> sistemCozucusu(const std::string& host);

// The addresses of host within b: an IP literal at once, a name through cozucu on a thread of its
// own. The system's lookup may take far longer than a check (several name servers, each with
// its own retries); past b the caller goes on with an error.
Sonuc<Adresler> adresleriCoz(const Baglam& b, const std::string& host, const AdCozucu& cozucu = sistemCozucusu);

// A UDP socket connected to the first IPv4 address of host:port (connecting sends nothing); the
// name is looked up within b.
Sonuc<boost::asio::ip::udp::socket> udpBagla(const Baglam& b, boost::asio::io_context& io, const std::string& host,
                                             const std::string& port);

// The local IPv4 address that a UDP socket toward host (with or without port; port 80 when
// none) would use. Connecting a UDP socket sends nothing.
Sonuc<std::string> yerelIPHedefe(const Baglam& b, std::string_view host);

// The IPv4 address to offer peers as the public one (the media engine speaks IPv4 alone): empty
// behind carrier-grade NAT, without a public address, or when the address is private, IPv6, or
// does not resolve within b.
std::string DisIP(const AgDurum& d, const Baglam& b);

}  // namespace talvik
