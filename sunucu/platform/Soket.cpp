/*
 * Checks the port, tries the IPv6 family first and retries with IPv4 for AdresAilesiYok alone; a
 * bind failure is returned.
 */
#include "platform/Soket.h"

#include "metin/Bicim.h"

namespace talvik {

Sonuc<Soket> tcpDinle(int port) {
  if (port < 0 || port > 65535) return hata(bicimle("listen tcp :%d: invalid port", port));
  auto s = tcpAile(true, port);
  if (!s && s.hata().tur == HataTuru::AdresAilesiYok) s = tcpAile(false, port);
  if (!s) return hata(bicimle("listen tcp :%d: %s", port, s.hata().mesaj.c_str()));
  return s;
}

}  // namespace talvik
