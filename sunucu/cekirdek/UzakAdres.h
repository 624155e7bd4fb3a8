#pragma once
// A session's remote address as the connection gives it: "host:port", "[v6]:port".
#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace talvik {

// The host part, without brackets; none when the text is not "host:port".
std::optional<std::string_view> adresinHostu(std::string_view uzakAdres);
// The host as an IP address, an IPv4-mapped IPv6 one as IPv4; none when it is not an address.
std::optional<boost::asio::ip::address> adresinIP(std::string_view uzakAdres);
// Whom the address stands for when counting what one sender does (gonderenAnahtari); the text
// itself when it is no address.
std::string gondereninAnahtari(std::string_view uzakAdres);

}  // namespace talvik
