#pragma once
// Owned socket handles and the two sockets of the server's one port. One implementation file per
// operating system (Soket_linux.cpp, Soket_windows.cpp), and what they share in Soket.cpp.
#include <boost/asio/ip/tcp.hpp>

#include "temel/Hata.h"

namespace talvik {

// The system's own socket handle: int on Linux, SOCKET on Windows.
using SoketNo = boost::asio::detail::socket_type;
inline constexpr SoketNo kSoketYok = boost::asio::detail::invalid_socket;

class Soket {
 public:
  Soket() = default;
  Soket(SoketNo no, bool ipv6) : no_(no), ipv6_(ipv6) {}
  Soket(Soket&& o) noexcept : ipv6_(o.ipv6_) { no_ = o.birak(); }
  Soket& operator=(Soket&& o) noexcept;
  Soket(const Soket&) = delete;
  Soket& operator=(const Soket&) = delete;
  ~Soket();

  SoketNo no() const { return no_; }
  bool ipv6() const { return ipv6_; }
  SoketNo birak() {  // hands the handle over to a new owner
    const SoketNo no = no_;
    no_ = kSoketYok;
    return no;
  }

 private:
  SoketNo no_ = kSoketYok;
  bool ipv6_ = false;
};

// TCP on every local address, IPv6 and IPv4 (IPv4 alone where IPv6 is missing), listening. No
// other program can listen on the port while it is open, so a second copy of the server notices.
Sonuc<Soket> tcpDinle(int port);
// One family's listening TCP socket (per system); a missing family is HataTuru::AdresAilesiYok.
Sonuc<Soket> tcpAile(bool ipv6, int port);
// UDP on every local IPv4 address.
Sonuc<Soket> udpAc(int port);

}  // namespace talvik
