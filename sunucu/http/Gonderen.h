#pragma once
// Whom a connection's address stands for when counting what one sender does.
#include <boost/asio/ip/address.hpp>
#include <string>

namespace talvik {

// The address as one sender: an IPv4-mapped IPv6 address as the IPv4 address it carries.
boost::asio::ip::address yalinAdres(const boost::asio::ip::address& adres);
// The IPv4 address, or the /64 of an IPv6 one ("2001:db8::/64"): one host or household gets a
// whole /64, so counting single IPv6 addresses would count nothing.
std::string gonderenAnahtari(const boost::asio::ip::address& adres);
// The block of the first `onek` bits that the address is in: "2001:db8::/48", "192.0.2.0/24".
std::string blokAnahtari(const boost::asio::ip::address& adres, int onek);

}  // namespace talvik
