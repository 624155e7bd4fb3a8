#include "cekirdek/Uyelik.h"

#include <algorithm>

#include "cekirdek/UzakAdres.h"
#include "gunluk/Log.h"
#include "metin/Bicim.h"
#include "metin/Metin.h"

namespace talvik {

SifreDenemeleri::Sira Uyelik::sifreSirasi(const Client& c, const msg& m) {
  {
    std::lock_guard kilit(mu_);
    const auto oda = odalar_.bulLocked(m.Room);
    if (!oda || oda->Password.empty()) return {};
  }
  return sifreler_.siraAl(gondereninAnahtari(c.ws->uzakAdres()));
}

void Uyelik::join(const std::shared_ptr<Client>& c, const msg& m, std::chrono::steady_clock::time_point okundu) {
  leave(c);
  std::lock_guard kilit(mu_);
  const auto oda = odalar_.bulLocked(m.Room);
  if (!oda) return c->send(hataMesaji("Oda bulunamadı."));
  if (!oda->Password.empty() && m.Password != oda->Password) {
    ++c->yanlisSifre;
    sifreler_.yanlis(gondereninAnahtari(c->ws->uzakAdres()));
    msg yanlis = hataMesaji("Oda şifresi yanlış.");
    yanlis.Room = oda->ID;
    return c->send(yanlis);
  }
  if (oda->peers.size() >= kOdaKisiSiniri) {
    msg dolu = hataMesaji(bicimle("Oda dolu: bir odada en çok %zu kişi olabilir.", kOdaKisiSiniri));
    dolu.Room = oda->ID;
    return c->send(dolu);
  }
  auto baglanti = medya_.baglantiAcLocked(c, oda);
  if (!baglanti) return c->send(hataMesaji("Ses bağlantısı kurulamadı."));

  c->name = temizAd(m.Name);
  c->muted = m.Muted;
  c->pc = std::move(baglanti->pc);
  c->adaylar = std::move(baglanti->adaylar);
  c->gonderilen.reset();
  c->room = oda;
  c->pending = false;
  c->katilmaIstegi = okundu;
  c->sira = ++sira_;
  oda->peers[c->id] = c;
  oda->tracks[izKimligi(c->id)] = std::move(baglanti->ileten);
  logYaz("[%s] %s → %s", c->id.c_str(), c->name.c_str(), oda->Name.c_str());

  msg katildi;
  katildi.Type = "joined";
  katildi.Room = oda->ID;
  c->send(katildi);
  medya_.odayiEsitleLocked(oda, c.get());
  oturumlar_.listeyiYayinlaLocked(odalar_);
}

void Uyelik::leave(const std::shared_ptr<Client>& c) { leaveIf(c, nullptr, {}); }

void Uyelik::leaveIf(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& only,
                     const std::string& reason) {
  std::shared_ptr<rtc::PeerConnection> eski;
  {
    std::lock_guard kilit(mu_);
    if (!c->pc || (only && only != c->pc)) return;
    const auto oda = std::move(c->room);
    eski = std::move(c->pc);
    oda->peers.erase(c->id);
    oda->tracks.erase(izKimligi(c->id));
    c->room = nullptr;
    c->pc = nullptr;
    c->adaylar = nullptr;
    c->gonderilen.reset();
    c->pending = false;
    logYaz("[%s] %s ← %s", c->id.c_str(), c->name.c_str(), oda->Name.c_str());
    medya_.odayiEsitleLocked(oda);
    oturumlar_.listeyiYayinlaLocked(odalar_);
    const auto bos = [](const std::shared_ptr<Room>& o) { return o->peers.empty(); };
    if (std::ranges::all_of(odalar_.acikLocked(), bos)) medya_.katilmaOzetiYazLocked();
  }
  if (!reason.empty()) {
    msg ayrildi;
    ayrildi.Type = "left";
    ayrildi.Text = reason;
    c->send(ayrildi);
  }
  eski->close();  // queued on the media thread; nobody waits for it
  bellek_.planla();
}

}  // namespace talvik
