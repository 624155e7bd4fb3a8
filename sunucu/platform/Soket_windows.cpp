/*
 * Opens and closes the sockets through Winsock. The TCP and UDP paths both go through soketAc,
 * which starts Winsock, creates the handle and claims the port for exclusive use before any bind.
 * The returned Soket owns the handle, so a later bind or listen failure closes it on return.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cctype>
#include <mutex>

#include "platform/Soket.h"
#include "metin/Bicim.h"
#include "platform/Sistem.h"

namespace talvik {
namespace {

// Winsock has to be started before any other socket call; call_once does it a single time even
// when several threads open sockets together.
void winsockHazirla() {
  static std::once_flag bir;
  std::call_once(bir, [] {
    WSADATA veri;
    WSAStartup(MAKEWORD(2, 2), &veri);
  });
}

std::string sistemHatasi(const char* adim) {
  std::string s = sistemHataMetni(WSAGetLastError());
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return std::string(adim) + ": " + s;
}

Sonuc<Soket> soketAc(int aile, int tur) {
  winsockHazirla();
  // The overlapped flag leaves the handle usable for asynchronous I/O, and the no-inherit flag
  // keeps a child process from holding the port open.
  Soket s(WSASocketW(aile, tur, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT), aile == AF_INET6);
  if (s.no() == INVALID_SOCKET) {
    // Compared before sistemHatasi builds its text, since the calls that make it may replace the
    // thread's last error.
    const bool aileYok = WSAGetLastError() == WSAEAFNOSUPPORT;
    return hata(sistemHatasi("socket"), aileYok ? HataTuru::AdresAilesiYok : HataTuru::Genel);
  }
  // With SO_REUSEADDR, or with nothing, Windows lets a second program bind the same port; this
  // makes the port ours alone, which is how a second copy of the server learns that one runs.
  const BOOL bir = TRUE;
  setsockopt(s.no(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&bir), sizeof bir);
  return s;
}

}  // namespace

Sonuc<Soket> tcpAile(bool ipv6, int port) {
  const int aile = ipv6 ? AF_INET6 : AF_INET;
  auto s = soketAc(aile, SOCK_STREAM);
  if (!s) return s;
  int sonuc;
  if (aile == AF_INET6) {
    const DWORD sifir = 0;
    // Windows makes IPv6 sockets IPv6-only by default, so without this IPv4 clients could not
    // connect; it must come before bind.
    setsockopt(s->no(), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&sifir), sizeof sifir);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<u_short>(port));
    a.sin6_addr = in6addr_any;
    sonuc = bind(s->no(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    sonuc = bind(s->no(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (sonuc != 0) return hata(sistemHatasi("bind"));
  if (listen(s->no(), SOMAXCONN) != 0) return hata(sistemHatasi("listen"));
  return s;
}

Soket& Soket::operator=(Soket&& o) noexcept {
  if (this != &o) {
    if (no_ != kSoketYok) closesocket(no_);
    ipv6_ = o.ipv6_;
    no_ = o.birak();
  }
  return *this;
}

Soket::~Soket() {
  if (no_ != kSoketYok) closesocket(no_);
}

Sonuc<Soket> udpAc(int port) {
  const std::string adres = bicimle("listen udp4 0.0.0.0:%d", port);
  // Port 0 passes and lets the system pick; 65536 must not, as the u_short cast would make it 0
  // too.
  if (port < 0 || port > 65535) return hata(adres + ": invalid port");
  auto s = soketAc(AF_INET, SOCK_DGRAM);
  if (!s) return hata(adres + ": " + s.hata().mesaj);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s->no(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return hata(adres + ": " + sistemHatasi("bind"));
  return s;
}

}  // namespace talvik
