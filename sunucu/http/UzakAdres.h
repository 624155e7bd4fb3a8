#pragma once
// A connection's peer, as an address value from the socket to the core (never text read back):
// whether it is this computer, and whom it stands for when counting what one sender does.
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

class UzakAdres {
 public:
  UzakAdres(const boost::asio::ip::address& ip, unsigned short port) : ip_(yalinAdres(ip)), port_(port) {}

  const boost::asio::ip::address& ip() const { return ip_; }
  // 127.0.0.0/8 or ::1 (an IPv4-mapped loopback address counts as its IPv4 form).
  bool geriDonusMu() const { return ip_.is_loopback(); }
  std::string gonderenAnahtari() const { return talvik::gonderenAnahtari(ip_); }
  std::string blokAnahtari(int onek) const { return talvik::blokAnahtari(ip_, onek); }
  // "host:port", "[v6]:port", for log lines.
  std::string metin() const;

 private:
  boost::asio::ip::address ip_;  // plain (yalinAdres)
  unsigned short port_;
};

}  // namespace talvik
