/*
 * Builds the network status from the local addresses, the router's port mappings, STUN and the
 * manual address. Kontrol drives a check: portAc finds or reuses the router and maps the port,
 * cgnatMi compares the two outside views, and durumYazisi turns the outcome into advice. The
 * router and the local address toward it are cached together for later checks, for disTcpPortuAc
 * and for PortKapat. Methods copy them under mu_ and release it before any network call.
 */
#include "ag/Ag.h"

#include <algorithm>

#include "ag/Adres.h"
#include "ag/StunIP.h"
#include "ag/YerelIPler.h"
#include "gunluk/Log.h"
#include "metin/Bicim.h"

namespace talvik {

namespace {
// Each check with UPnP on maps the port again, so a lease is renewed while checks run and lapses
// within an hour once they stop.
constexpr std::uint32_t kKiraSn = 3600;
constexpr auto kKaldirmaSuresi = std::chrono::seconds(3);
// The route toward this address is the default route.
constexpr const char* kVarsayilanYolHedefi = "8.8.8.8:53";
}  // namespace

Ag::Ag(int port, std::string elleAdr, bool upnpKapa, std::string stunSrv)
    : port_(port), elleAdr_(std::move(elleAdr)), upnpKapa_(upnpKapa), stunSrv_(std::move(stunSrv)) {
  // Durum can be asked before the first check ends; this is what it returns until then.
  durum_.Port = port;
  durum_.UPnP = "bekliyor";
  durum_.Detay = "Ağ kontrol ediliyor…";
}

void Ag::modemiKullan(std::shared_ptr<routerClient> router, std::string yerelIP) {
  std::lock_guard kilit(mu_);
  router_ = std::move(router);
  yerelIP_ = std::move(yerelIP);
}

std::shared_ptr<routerClient> Ag::modem() const {
  std::lock_guard kilit(mu_);
  return router_;
}

std::shared_ptr<Ag> yeniAg(int port, std::string elleAdr, bool upnp) {
  return std::make_shared<Ag>(port, std::move(elleAdr), !upnp, kStunSunucusu);
}

AgDurum Ag::Durum() {
  std::lock_guard kilit(mu_);
  return durum_;
}

Sonuc<void> portEsle(const Baglam& b, routerClient& r, std::uint16_t port, const std::string& proto,
                     const std::string& yerel) {
  const std::string aciklama = "Talvik " + proto;
  // Any failure leads to the second try, not only a refused lease. Both tries share b, and only
  // the second one's error is returned.
  if (r.AddPortMappingCtx(b, "", port, proto, port, yerel, true, aciklama, kKiraSn)) return {};
  return r.AddPortMappingCtx(b, "", port, proto, port, yerel, true, aciklama, 0);
}

Sonuc<std::string> Ag::portAc(const Baglam& b) {
  std::shared_ptr<routerClient> r;
  std::string yerel;
  {
    // The copied shared_ptr keeps the router alive for this call even if another thread resets
    // router_ meanwhile.
    std::lock_guard kilit(mu_);
    r = router_;
    yerel = yerelIP_;
  }
  if (!r) {
    // The search runs without the lock, since it can take seconds. If two callers search at once,
    // the later result stays cached.
    auto bulunan = modemBul(b);
    if (!bulunan) return bulunan.hata();
    r = bulunan->router;
    yerel = bulunan->yerelIP;
    std::lock_guard kilit(mu_);
    router_ = r;
    yerelIP_ = yerel;
  }
  for (const char* proto : {"TCP", "UDP"}) {
    if (auto s = portEsle(b, *r, static_cast<std::uint16_t>(port_), proto, yerel); !s) {
      {
        std::lock_guard kilit(mu_);
        // Forgetting the router makes the next call search again, which helps when it was replaced
        // or its control address changed.
        router_.reset();
      }
      // The error's kind is passed on because Kontrol chooses the status code by it.
      return hata(bicimle("%s %d açılamadı: %s", proto, port_, s.hata().mesaj.c_str()), s.hata().tur);
    }
  }
  auto dis = r->GetExternalIPAddressCtx(b);
  // The mappings succeeded, so the router stays cached although its address is unknown.
  if (!dis) return hata("dış IP alınamadı: " + dis.hata().mesaj, dis.hata().tur);
  return *dis;
}

Sonuc<void> Ag::disTcpPortuAc(const Baglam& b, std::uint16_t dis) {
  std::shared_ptr<routerClient> r;
  std::string yerel;
  {
    std::lock_guard kilit(mu_);
    r = router_;
    yerel = yerelIP_;
  }
  // This method does not search: portAc or modemiKullan must have cached a router before. With dis
  // 80 and port_ 8080, outside port 80 then leads to 8080 on this computer.
  if (!r) return errModemYok();
  const auto ic = static_cast<std::uint16_t>(port_);
  if (!r->AddPortMappingCtx(b, "", dis, "TCP", ic, yerel, true, "Talvik sertifika", kKiraSn)) {
    if (auto s = r->AddPortMappingCtx(b, "", dis, "TCP", ic, yerel, true, "Talvik sertifika", 0); !s) return s;
  }
  std::lock_guard kilit(mu_);
  // Recorded only after the router accepted the mapping, so PortKapat knows to remove it; a
  // repeated port is kept once.
  ekDisPortlar_.insert(dis);
  return {};
}

void Ag::modemiUnut() {
  std::lock_guard kilit(mu_);
  // yerelIP_ may stay, as it is used only together with a router and portAc replaces both.
  router_.reset();
}

void Ag::PortKapat() {
  std::shared_ptr<routerClient> r;
  std::set<std::uint16_t> ekler;
  {
    std::lock_guard kilit(mu_);
    r = router_;
    ekler = ekDisPortlar_;
  }
  if (!r) return;
  // The three seconds cover all removals together, not each one, so a silent router cannot hold up
  // the caller for longer.
  const auto b = Baglam::sure(kKaldirmaSuresi);
  const auto p = static_cast<std::uint16_t>(port_);
  (void)r->DeletePortMappingCtx(b, "", p, "TCP");
  (void)r->DeletePortMappingCtx(b, "", p, "UDP");
  for (const auto ek : ekler) (void)r->DeletePortMappingCtx(b, "", ek, "TCP");
  logYaz("Modemdeki %d port yönlendirmesi kaldırıldı", port_);
}

bool cgnatMi(const std::string& routerAdr, const std::string& stunAdr) {
  if (routerAdr.empty()) return false;
  if (ozelIP(routerAdr)) return true;
  return !stunAdr.empty() && stunAdr != routerAdr;
}

AgDurum Ag::Kontrol(const Baglam& b) {
  AgDurum d;
  d.Port = port_;

  // The address on the default route goes to the front of the LAN list and the others keep their
  // order. If there is no such route, the list stays as it came.
  const auto birincil = yerelIPHedefe(b, kVarsayilanYolHedefi);
  auto adresler = yerelIPler();
  if (birincil)
    std::stable_partition(adresler.begin(), adresler.end(), [&](const std::string& a) { return a == *birincil; });
  if (!adresler.empty()) {
    d.LAN.emplace();
    for (const auto& a : adresler) d.LAN->push_back(hostPortBirlestir(a, port_));
  }

  std::string routerAdr;
  if (upnpKapa_) {
    d.UPnP = "kapali";
  } else if (auto dis = portAc(b)) {
    d.UPnP = "acik";
    routerAdr = *dis;
  } else if (dis.hata().tur == HataTuru::ModemYok) {
    d.UPnP = "yok";
  } else {
    d.UPnP = "hata";
    logYaz("UPnP: %s", dis.hata().mesaj.c_str());
  }

  std::string stunAdr;
  // A STUN failure does not fail the check: the router's address then serves as the public one,
  // and cgnatMi judges by that address alone.
  if (auto s = stunIP(b, stunSrv_)) {
    stunAdr = *s;
  } else {
    logYaz("STUN: %s", s.hata().mesaj.c_str());
  }

  d.CGNAT = cgnatMi(routerAdr, stunAdr);
  // The manual address comes first, then STUN's, then the router's. Public can be set while CGNAT
  // is true; DisIP looks at the flag and announces nothing then.
  if (!elleAdr_.empty()) {
    d.Public = adresPortlu(elleAdr_, port_);
    d.ElleAdr = true;
  } else if (const std::string& p = stunAdr.empty() ? routerAdr : stunAdr; !p.empty()) {
    d.Public = hostPortBirlestir(p, port_);
  }
  // Must come after UPnP and CGNAT are set, because the text is chosen by them.
  d.Detay = durumYazisi(d);

  std::lock_guard kilit(mu_);
  durum_ = d;
  return d;
}

std::optional<std::string> elleAdresUyarisi(const std::string& elleAdr) {
  // Port 0 only lets an address without a port split; the host alone is used. A name is not an
  // address and gives no warning.
  const auto hp = hostPortAyir(adresPortlu(elleAdr, 0));
  if (!hp || !ipv6Mi(hp->first)) return std::nullopt;
  return bicimle("Ayar: disAdres (%s) bir IPv6 adresi; ses bağlantıları yalnızca IPv4 ile kurulabildiği için internetteki "
                 "üyelere ses için genel adres duyurulmuyor. İnternetten ses için disAdres'e bir IPv4 adresi ya da "
                 "alan adı yazın.",
                 elleAdr.c_str());
}

std::string durumYazisi(const AgDurum& d) {
  // CGNAT is tested first because an open port on the router does not help behind it. The codes
  // "yok" and "hata" both reach the last text.
  if (d.CGNAT)
    return "İnternet operatörünüz ortak IP (CGNAT) kullanıyor; dışarıdan bu bilgisayara bağlanılamaz. "
           "Operatörünüzden \"gerçek/statik IP\" isteyin ya da sunucuyu bir VPS'e kurun. "
           "Aynı ev ağındakiler bağlanabilir.";
  if (d.UPnP == "acik")
    return bicimle("Modemde port otomatik açıldı (TCP+UDP %d). İnternetteki arkadaşlarınız davet linkiyle bağlanabilir.",
                   d.Port);
  if (d.UPnP == "kapali")
    return bicimle("Otomatik port açma kapalı. Modeminizde TCP ve UDP %d portlarını bu bilgisayara "
                   "yönlendirdiğinizden emin olun.",
                   d.Port);
  return bicimle("Modem otomatik port açmayı (UPnP) desteklemiyor ya da kapalı. Modem arayüzünden TCP ve UDP %d "
                 "portlarını bu bilgisayara yönlendirin, ya da modemde UPnP'yi açın.",
                 d.Port);
}

void agLog(const AgDurum& d, std::string& sonAgLog) {
  const std::string anahtar = d.UPnP + "|" + d.Public + "|" + (d.CGNAT ? "true" : "false");
  if (anahtar == sonAgLog) return;
  sonAgLog = anahtar;
  const char* kelime = d.UPnP == "acik"     ? "port açıldı"
                       : d.UPnP == "yok"    ? "modem desteklemiyor"
                       : d.UPnP == "hata"   ? "hata"
                       : d.UPnP == "kapali" ? "kapalı"
                                            : "";
  logYaz("UPnP: %s", kelime);
  if (!d.Public.empty()) logYaz("İnternetten:      %s", d.Public.c_str());
  logSatiri(d.Detay);
}

}  // namespace talvik
