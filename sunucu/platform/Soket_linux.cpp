/*
 * Opens the TCP and UDP sockets on Linux and closes them through Soket. tcpAile and udpAc hand the
 * descriptor to a Soket at once, so an early return after a failed bind or listen closes it.
 * Errors name the step that failed.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/Soket.h"
#include "metin/Bicim.h"
#include "platform/Sistem.h"

namespace talvik {
namespace {

// Lowers the first letter so that the text reads on after the step, as in "bind: address already
// in use".
std::string sistemHatasi(const char* adim, int hataNo) {
  std::string s = sistemHataMetni(hataNo);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return std::string(adim) + ": " + s;
}

}  // namespace

Sonuc<Soket> tcpAile(bool ipv6, int port) {
  const int aile = ipv6 ? AF_INET6 : AF_INET;
  Soket s(::socket(aile, SOCK_STREAM | SOCK_CLOEXEC, 0), aile == AF_INET6);
  // The missing family gets a kind of its own, which is what makes tcpDinle try IPv4.
  if (s.no() < 0) return hata(sistemHatasi("socket", errno), errno == EAFNOSUPPORT ? HataTuru::AdresAilesiYok : HataTuru::Genel);
  // Here SO_REUSEADDR only lets a restart bind over connections in TIME_WAIT; a listener still
  // refuses a second one.
  const int bir = 1, sifir = 0;
  ::setsockopt(s.no(), SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
  int sonuc;
  // IPV6_V6ONLY is cleared before bind, since it cannot be changed afterwards; this lets one
  // socket take IPv4 connections too.
  if (aile == AF_INET6) {
    ::setsockopt(s.no(), IPPROTO_IPV6, IPV6_V6ONLY, &sifir, sizeof sifir);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    a.sin6_addr = in6addr_any;
    sonuc = ::bind(s.no(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    sonuc = ::bind(s.no(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (sonuc != 0) return hata(sistemHatasi("bind", errno));
  if (::listen(s.no(), SOMAXCONN) != 0) return hata(sistemHatasi("listen", errno));
  return s;
}

Soket& Soket::operator=(Soket&& o) noexcept {
  // Without this check a self-move would close the handle and then keep its number.
  if (this != &o) {
    if (no_ >= 0) ::close(no_);
    ipv6_ = o.ipv6_;
    no_ = o.birak();
  }
  return *this;
}

Soket::~Soket() {
  if (no_ >= 0) ::close(no_);
}

Sonuc<Soket> udpAc(int port) {
  const std::string adres = bicimle("listen udp4 0.0.0.0:%d", port);
  // Checked before the cast to 16 bits, which would turn 65536 into 0.
  if (port < 0 || port > 65535) return hata(adres + ": invalid port");
  Soket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0), false);
  if (s.no() < 0) return hata(adres + ": " + sistemHatasi("socket", errno));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s.no(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    return hata(adres + ": " + sistemHatasi("bind", errno));
  }
  return s;
}

}  // namespace talvik
