/*
 * Moves sessions between the lobby and rooms. A join first ends the session's old membership, then
 * passes the password, size and seat checks, gets a media connection and is entered in the room,
 * all under the core's lock. A timer then takes the member out again if its connection never comes
 * up. Joins and leaves both build the new room list under the lock and send it after releasing it.
 */
#include "cekirdek/Uyelik.h"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>

#include "gunluk/Log.h"
#include "metin/Bicim.h"
#include "metin/Metin.h"

namespace talvik {

// An unknown or open room gives an empty turn, which waits for nothing. The lock is dropped before
// the turn is taken, so the room may change meanwhile; katilLocked() looks it up and checks the
// password again.
SifreDenemeleri::Sira Uyelik::sifreSirasi(const Client& c, const msg& m, std::function<void()> erken) {
  {
    std::lock_guard kilit(mu_);
    const auto oda = odalar_.bulLocked(m.Room);
    if (!oda || oda->Password.empty()) return {};
  }
  return sifreler_.siraAl(SifreDenemeleri::kimlik(c.ws->uzakAdres()), m.Room, m.Password,
                          SifreDenemeleri::Saat::now(), std::move(erken));
}

void Uyelik::join(const std::shared_ptr<Client>& c, const msg& m, std::chrono::steady_clock::time_point okundu) {
  // Comes before the lock because leave() takes it itself. A join that is then refused therefore
  // leaves the session in the lobby, not in its old room.
  leave(c);
  std::optional<ListeYayini> yayin;
  {
    std::lock_guard kilit(mu_);
    yayin = katilLocked(c, m, okundu);
  }
  if (yayin) yayin->gonder();
}

std::optional<ListeYayini> Uyelik::katilLocked(const std::shared_ptr<Client>& c, const msg& m,
                                               std::chrono::steady_clock::time_point okundu) {
  const auto reddet = [&c](msg hata) -> std::optional<ListeYayini> {
    c->send(hata);
    return std::nullopt;
  };
  const auto oda = odalar_.bulLocked(m.Room);
  if (!oda) return reddet(hataMesaji("Oda bulunamadı."));
  // Checked before the seats, so only a session with the right password learns that a locked room
  // is full.
  if (!oda->Password.empty() && m.Password != oda->Password) {
    ++c->yanlisSifre;
    sifreler_.yanlis(SifreDenemeleri::kimlik(c->ws->uzakAdres()), oda->ID);
    msg yanlis = hataMesaji("Oda şifresi yanlış.");
    yanlis.Room = oda->ID;
    return reddet(yanlis);
  }
  // Callbacks of joins waiting with the same password run inside this call, with the core's lock
  // held.
  if (!oda->Password.empty()) sifreler_.dogru(c->ws->uzakAdres().gonderenAnahtari(), oda->ID, m.Password);
  if (oda->peers.size() >= kOdaKisiSiniri)
    return reddet(hataMesaji(bicimle("Oda dolu: bir odada en çok %zu kişi olabilir.", kOdaKisiSiniri)));
  // c is not among the peers yet, so with 80 / 4 = 20 seats taken by its sender, the 21st is
  // refused.
  if (const auto koltuk = gonderenKoltuklariLocked(*c, *oda); koltuk && *koltuk >= kGonderenKoltukPayi) {
    return reddet(hataMesaji(
        bicimle("Oda dolu: bir adresten bir odada en çok %zu kişi olabilir.", kGonderenKoltukPayi)));
  }
  auto baglanti = medya_.baglantiAcLocked(c, oda);
  if (!baglanti) return reddet(hataMesaji("Ses bağlantısı kurulamadı."));

  // Kept for baglanmayiDenetle(), since the next statement moves the original into the membership.
  const auto pc = baglanti->pc;
  c->uyelik.baslat({oda, std::move(baglanti->pc), std::move(baglanti->adaylar), temizAd(m.Name), m.Muted, ++sira_,
                    okundu});
  oda->peers[c->id] = c;
  oda->tracks[izKimligi(c->id)] = std::move(baglanti->ileten);
  const char* ad = c->uyelik.ad().c_str();
  // A way into a locked room is never left out of the log, whatever floods it.
  if (oda->Password.empty()) {
    logYaz("[%s] %s → %s", c->id.c_str(), ad, oda->Name.c_str());
  } else {
    logSatiri(bicimle("[%s] %s → %s", c->id.c_str(), ad, oda->Name.c_str()));
  }

  msg katildi;
  katildi.Type = "joined";
  katildi.Room = oda->ID;
  c->send(katildi);
  medya_.signalRoomLocked(oda, c.get());
  baglanmayiDenetle(c, pc);
  return oturumlar_.broadcastLocked(odalar_);
}

std::optional<std::size_t> Uyelik::gonderenKoltuklariLocked(const Client& c, const Room& oda) const {
  if (c.ws->uzakAdres().geriDonusMu()) return std::nullopt;
  const std::string gonderen = c.ws->uzakAdres().gonderenAnahtari();
  return static_cast<std::size_t>(std::ranges::count_if(oda.peers, [&](const auto& uye) {
    return uye.second->ws->uzakAdres().gonderenAnahtari() == gonderen;
  }));
}

void Uyelik::baglanmayiDenetle(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc) {
  auto saat = std::make_shared<boost::asio::steady_timer>(arkaPlan_, baglanmaSuresi_);
  // The handler holds the timer, which keeps it alive until it fires, but only weak references to
  // the session and its connection, so waiting does not prolong either.
  saat->async_wait([this, saat, zayif = std::weak_ptr(c), zayifPc = std::weak_ptr(pc)](boost::system::error_code) {
    const auto c = zayif.lock();
    const auto pc = zayifPc.lock();
    if (!c || !pc) return;
    // A connection that came up and is only interrupted for a moment keeps its seat.
    const auto durum = pc->connectionState();
    if (durum == rtc::PeerConnectionState::Connected || durum == rtc::PeerConnectionState::Disconnected) return;
    {
      std::lock_guard kilit(mu_);
      // The session may have left or joined again with another connection. leaveIf() repeats the
      // test, because the membership can still change once this lock is released.
      if (!c->uyelik.baglantisiMi(pc)) return;
      logYaz("[%s] ses bağlantısı %lld saniyede kurulmadı, lobiye alındı", c->id.c_str(),
             static_cast<long long>(baglanmaSuresi_.count()));
    }
    leaveIf(c, pc, "Ses bağlantısı kurulamadı, odadan çıkarıldınız. Yeniden katılmayı deneyin.");
  });
}

void Uyelik::leave(const std::shared_ptr<Client>& c) { leaveIf(c, nullptr, {}); }

void Uyelik::leaveIf(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& only,
                     const std::string& reason) {
  std::optional<UyelikKaydi::Biten> biten;
  std::optional<ListeYayini> yayin;
  {
    std::lock_guard kilit(mu_);
    // Empty when c is in no room or has another connection. Of two racing leaves, only the first
    // gets past this.
    biten = c->uyelik.bitir(only);
    if (!biten) return;
    const auto& oda = biten->oda;
    oda->peers.erase(c->id);
    oda->tracks.erase(izKimligi(c->id));
    // The name is still there: bitir() clears the room and the connection but not ad_.
    logYaz("[%s] %s ← %s", c->id.c_str(), c->uyelik.ad().c_str(), oda->Name.c_str());
    medya_.signalRoomLocked(oda);
    yayin = oturumlar_.broadcastLocked(odalar_);
    const auto bos = [](const std::shared_ptr<Room>& o) { return o->peers.empty(); };
    if (std::ranges::all_of(odalar_.acikLocked(), bos)) medya_.katilmaOzetiYazLocked();
  }
  yayin->gonder();
  if (!reason.empty()) {
    msg ayrildi;
    ayrildi.Type = "left";
    ayrildi.Text = reason;
    c->send(ayrildi);
  }
  biten->pc->close();  // queued on the media thread; nobody waits for it
  bellek_.planla();
}

}  // namespace talvik
