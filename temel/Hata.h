#pragma once
// The server's errors: a kind a caller may decide on and a Turkish text that is only ever shown
// or logged.
#include <string>
#include <utility>

#include "temel/Beklenen.h"

namespace talvik {

enum class HataTuru {
  Genel,
  AdresAilesiYok,  // the system has no sockets of this address family (IPv6 switched off)
  ModemYok,        // no router with a UPnP connection service answered
  DosyaYok,        // no file of that name
  HizAsimi,        // the peer sent faster than its limit allows
};

struct Hata {
  std::string mesaj;
  HataTuru tur = HataTuru::Genel;
  std::string alan;  // where in a JSON document, as "a.b" (empty: the document itself)
};

inline Hata hata(std::string mesaj, HataTuru tur = HataTuru::Genel) { return Hata{std::move(mesaj), tur, {}}; }

template <class T>
using Sonuc = temel::Beklenen<T, Hata>;

}  // namespace talvik
