// Entering and leaving rooms.
#include "gunluk/Log.h"
#include "platform/Sistem.h"
#include "metin/Metin.h"
#include "Server.h"

namespace talvik {

void Server::join(const std::shared_ptr<Client>& c, const msg& m) {
  leave(c);
  std::lock_guard kilit(mu);
  const auto oda = findRoom(m.Room);
  if (!oda) return c->send(hataMesaji("Oda bulunamadı."));
  if (!oda->Password.empty() && m.Password != oda->Password) {
    ++c->yanlisSifre;
    msg yanlis = hataMesaji("Oda şifresi yanlış.");
    yanlis.Room = oda->ID;
    return c->send(yanlis);
  }
  auto pc = rtc::PeerConnection::create(api);
  if (!pc) return c->send(hataMesaji("Ses bağlantısı kurulamadı."));
  if (!(*pc)->addTransceiverRecvOnly()) {
    (*pc)->close();
    return c->send(hataMesaji("Ses bağlantısı kurulamadı."));
  }
  auto adaylar = std::make_shared<AdayKuyrugu>(c);
  baglantiKur(c, *pc, oda, adaylar);

  c->name = temizAd(m.Name);
  c->muted = m.Muted;
  c->pc = *pc;
  c->adaylar = std::move(adaylar);
  c->gonderilen.reset();
  c->room = oda;
  c->pending = false;
  c->sira = ++sira;
  oda->peers[c->id] = c;
  logYaz("[%s] %s → %s", c->id.c_str(), c->name.c_str(), oda->Name.c_str());

  msg katildi;
  katildi.Type = "joined";
  katildi.Room = oda->ID;
  c->send(katildi);
  signalRoomLocked(oda);
  broadcastLocked();
}

void Server::leave(const std::shared_ptr<Client>& c) { leaveIf(c, nullptr, {}); }

void Server::leaveIf(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& only,
                     const std::string& reason) {
  std::shared_ptr<rtc::PeerConnection> eski;
  {
    std::lock_guard kilit(mu);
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
    signalRoomLocked(oda);
    broadcastLocked();
  }
  if (!reason.empty()) {
    msg ayrildi;
    ayrildi.Type = "left";
    ayrildi.Text = reason;
    c->send(ayrildi);
  }
  eski->close();  // queued on the media thread; nobody waits for it
  bellekIadesiPlanla();
}

// A closed connection's or session's memory is freed shortly after (the connection's on the media
// thread); a second later the free pages go back to the system, once however many end in that
// second.
void Server::bellekIadesiPlanla() {
  if (iadePlanli_.exchange(true)) return;
  iadeSaati_.expires_after(std::chrono::seconds(1));
  iadeSaati_.async_wait([this](boost::system::error_code hataKodu) {
    if (hataKodu) return;  // the server is going away
    iadePlanli_ = false;
    bosBellegiIadeEt();
  });
}

}  // namespace talvik
