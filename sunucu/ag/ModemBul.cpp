// Router discovery and the three actions, with miniupnpc underneath. miniupnpc's calls block
// with time limits of their own, so each runs under sinirliCalistir and the caller's deadline.
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/miniwget.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ag/Adres.h"
#include "ag/RouterClient.h"
#include "metin/Bicim.h"

namespace talvik {
namespace {

// The order is a preference: modemBul collects candidates in this order and takes the first usable
// one.
constexpr const char* kServisTurleri[] = {
    "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};
// The longest wait of one search. Three service types can thus use 6 of the 10 seconds that the
// monitor gives a check.
constexpr int kToplamaMs = 2000;

Hata sureDoldu(const char* eylem) { return hata(std::string(eylem) + ": modem zamanında cevap vermedi"); }

// strupnperror gives null for a code it does not know, and the parentheses are then left out. Code
// 718 reads "AddPortMapping: UPnP hatası 718 (ConflictInMappingEntry)".
Hata upnpHatasi(const char* eylem, int kod) {
  const char* aciklama = strupnperror(kod);
  return hata(bicimle("%s: UPnP hatası %d%s%s%s", eylem, kod, aciklama ? " (" : "", aciklama ? aciklama : "",
                      aciklama ? ")" : ""));
}

// One connection service of a router, reached by its control address and service type. Each action
// gives the worker thread its own copies of both, so a call that outlives its deadline does not
// touch this object, which may be gone by then.
class miniupnpcRouter : public routerClient {
 public:
  miniupnpcRouter(std::string kontrolAdresi, std::string servisTuru)
      : kontrol_(std::move(kontrolAdresi)), tur_(std::move(servisTuru)) {}

  Sonuc<void> AddPortMappingCtx(const Baglam& b, const std::string& uzak, std::uint16_t disPort, const std::string& proto,
                                std::uint16_t icPort, const std::string& icIstemci, bool,
                                const std::string& aciklama, std::uint32_t sure) override {
    // miniupnpc always asks for an enabled mapping.
    return eylem(b, "AddPortMapping", [=, k = kontrol_, t = tur_] {
      // The temporary strings live until the call returns, so their c_str() pointers stay valid
      // throughout. A null remote host means any host, and a duration of "0" asks for a mapping
      // without time limit.
      return UPNP_AddPortMapping(k.c_str(), t.c_str(), std::to_string(disPort).c_str(),
                                 std::to_string(icPort).c_str(), icIstemci.c_str(), aciklama.c_str(), proto.c_str(),
                                 uzak.empty() ? nullptr : uzak.c_str(), std::to_string(sure).c_str());
    });
  }

  Sonuc<void> DeletePortMappingCtx(const Baglam& b, const std::string& uzak, std::uint16_t disPort,
                                   const std::string& proto) override {
    // The router finds a mapping by remote host, external port and protocol, so these must equal
    // the values it was added with.
    return eylem(b, "DeletePortMapping", [=, k = kontrol_, t = tur_] {
      return UPNP_DeletePortMapping(k.c_str(), t.c_str(), std::to_string(disPort).c_str(), proto.c_str(),
                                    uzak.empty() ? nullptr : uzak.c_str());
    });
  }

  Sonuc<std::string> GetExternalIPAddressCtx(const Baglam& b) override {
    struct Cevap {
      int kod;
      std::string ip;
    };
    const auto c = sinirliCalistir<Cevap>(b, [k = kontrol_, t = tur_] {
      // Zeroed so that the buffer is a valid empty string even when the call fails without writing
      // to it.
      char ip[64] = {};
      const int kod = UPNP_GetExternalIPAddress(k.c_str(), t.c_str(), ip);
      return Cevap{kod, ip};
    });
    if (!c) return sureDoldu("GetExternalIPAddress");
    if (c->kod != UPNPCOMMAND_SUCCESS) return upnpHatasi("GetExternalIPAddress", c->kod);
    return c->ip;
  }

 private:
  // Separates the two ways to fail: no value means the deadline passed, any other code is the
  // router's or the library's error. After a timeout the call still runs in the background, so the
  // router may yet carry the action out.
  static Sonuc<void> eylem(const Baglam& b, const char* ad, std::function<int()> is) {
    const auto kod = sinirliCalistir<int>(b, std::move(is));
    if (!kod) return sureDoldu(ad);
    if (*kod != UPNPCOMMAND_SUCCESS) return upnpHatasi(ad, *kod);
    return {};
  }

  const std::string kontrol_;
  const std::string tur_;
};

struct Cevaplayan {
  std::string konum;  // LOCATION: the device description's address
  // The interface scope that a link-local IPv6 address needs; it goes along when the description
  // is fetched and when the control address is built.
  unsigned scope = 0;
};

// One SSDP search for one service type; only answers for that type count, each location once.
std::optional<std::vector<Cevaplayan>> ara(const Baglam& b, const char* tur) {
  // Waits no longer than the deadline allows: with 700 ms left, 700 rather than 2000. Less than a
  // millisecond rounds down to 0, and no search is started.
  const int bekleme = static_cast<int>(
      std::min<long long>(kToplamaMs, std::chrono::duration_cast<std::chrono::milliseconds>(b.kalan()).count()));
  if (bekleme <= 0) return std::nullopt;
  // Two layers of optional come back, the outer empty on a timeout and the inner on a failed
  // search; value_or folds both into one empty result.
  return sinirliCalistir<std::optional<std::vector<Cevaplayan>>>(b, [tur = std::string(tur), bekleme] {
           int hataKodu = 0;
           UPNPDev* liste = upnpDiscoverDevice(tur.c_str(), bekleme, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &hataKodu);
           // The library allocates the list, and this owner frees it on every way out of the
           // lambda.
           std::unique_ptr<UPNPDev, decltype(&freeUPNPDevlist)> sahip(liste, &freeUPNPDevlist);
           // A null list without an error code means that nobody answered, which gives an empty
           // vector instead of a failure.
           if (liste == nullptr && hataKodu != UPNPDISCOVER_SUCCESS) return std::optional<std::vector<Cevaplayan>>();
           std::vector<Cevaplayan> out;
           for (const UPNPDev* d = liste; d != nullptr; d = d->pNext) {
             if (tur != d->st) continue;
             const bool gorulmus = std::any_of(out.begin(), out.end(), [&](const Cevaplayan& c) { return c.konum == d->descURL; });
             if (!gorulmus) out.push_back({d->descURL, d->scope_id});
           }
           return std::optional(std::move(out));
         }).value_or(std::nullopt);
}

// The control address of the service of that type in the device's description, or nothing.
std::optional<std::string> kontrolAdresi(const Baglam& b, const Cevaplayan& c, const char* tur) {
  return sinirliCalistir<std::optional<std::string>>(b, [c, tur = std::string(tur)]() -> std::optional<std::string> {
           int boyut = 0, durum = 0;
           // miniwget returns a malloc'ed buffer, hence free as the deleter.
           std::unique_ptr<char, decltype(&std::free)> aciklama(
               static_cast<char*>(miniwget(c.konum.c_str(), &boyut, c.scope, &durum)), &std::free);
           if (!aciklama || durum != 200) return std::nullopt;
           // Zeroed so that a service missing from the description has an empty type, which
           // matches none of the searched ones.
           IGDdatas veri{};
           parserootdesc(aciklama.get(), boyut, &veri);
           // The parser keeps the first two connection services; GetUPNPUrls reads `first`.
           if (tur == veri.second.servicetype) std::swap(veri.first, veri.second);
           if (tur != veri.first.servicetype) return std::nullopt;
           UPNPUrls adresler{};
           GetUPNPUrls(&adresler, &veri, c.konum.c_str(), c.scope);
           std::optional<std::string> out;
           // Copied into a string because FreeUPNPUrls releases the original on the next line.
           if (adresler.controlURL != nullptr) out = adresler.controlURL;
           FreeUPNPUrls(&adresler);
           return out;
         }).value_or(std::nullopt);
}

// "http://192.168.1.1:5000/desc.xml" gives "192.168.1.1:5000".
std::string konumHostu(const std::string& konum) {
  const auto bas = konum.find("://");
  const auto h = bas == std::string::npos ? 0 : bas + 3;
  // Without a slash after the host, find gives npos; the count is then larger than the text and
  // substr stops at its end.
  return konum.substr(h, konum.find('/', h) - h);
}

}  // namespace

// This kind lets Kontrol report "yok" instead of "hata".
Hata errModemYok() { return hata("UPnP destekli modem bulunamadı", HataTuru::ModemYok); }

Sonuc<BulunanModem> modemBul(const Baglam& b) {
  struct Aday {
    std::shared_ptr<routerClient> router;
    std::string host;
  };
  std::vector<Aday> adaylar;
  for (const char* tur : kServisTurleri) {
    const auto cevaplar = ara(b, tur);
    // A failed search for one type does not end the discovery; the next type is still tried.
    if (!cevaplar) continue;
    for (const auto& c : *cevaplar) {
      if (auto kontrol = kontrolAdresi(b, c, tur))
        adaylar.push_back({std::make_shared<miniupnpcRouter>(std::move(*kontrol), tur), konumHostu(c.konum)});
    }
  }
  for (auto& a : adaylar) {
    // Checks that this computer has a route to the candidate and learns the local address used on
    // it, which the mappings will point to. No packet is sent, so success does not show that the
    // router answers.
    if (auto yerel = yerelIPHedefe(b, a.host)) return BulunanModem{std::move(a.router), std::move(*yerel)};
  }
  // Also reached when the time ran out before a candidate was found, so a timeout in the search
  // looks the same as no router.
  return errModemYok();
}

}  // namespace talvik
