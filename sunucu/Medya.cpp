// The media half of rooms: the peer connection's handlers, forwarding, and renegotiation.
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <set>

#include "gunluk/Log.h"
#include "Server.h"

namespace talvik {
namespace {

constexpr int kHemenDeneme = 25;
constexpr auto kGecikmeliDeneme = std::chrono::seconds(3);

}  // namespace

Sonuc<std::shared_ptr<rtc::Engine>> Server::yeniAPI(const std::string& disIP) const {
  auto motor = rtc::Engine::create(rtc::EngineSettings{udpMux, disIP, false});
  if (!motor) return hata(motor.hata().message);
  return *motor;
}

// The three handlers of a session's peer connection. They hold the session weakly: a closed
// connection drops its handlers, and a session that is gone has nothing left to do.
void Server::baglantiKur(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
                         const std::shared_ptr<Room>& room, const std::shared_ptr<AdayKuyrugu>& adaylar) {
  std::weak_ptr<Client> zayif = c;
  std::weak_ptr<rtc::PeerConnection> zayifPc = pc;
  pc->onLocalCandidate([adaylar](std::optional<rtc::IceCandidate> aday) {
    if (!aday) return;
    msg m;
    m.Type = "candidate";
    m.Candidate = adayKodla(rtc::toInit(*aday));
    adaylar->ekle(std::move(m));
  });
  pc->onConnectionStateChange([this, zayif, zayifPc](rtc::PeerConnectionState durum) {
    const auto c = zayif.lock();
    if (!c) return;
    std::string ad;
    {
      std::lock_guard kilit(mu);
      ad = c->name;
    }
    logYaz("[%s] %s: bağlantı %s", c->id.c_str(), ad.c_str(), std::string(rtc::toString(durum)).c_str());
    if (durum != rtc::PeerConnectionState::Failed) return;
    if (const auto pc = zayifPc.lock()) leaveIf(c, pc, "Ses bağlantısı koptu.");
  });
  pc->onTrack([this, zayif, zayifPc, room](std::shared_ptr<rtc::RemoteTrack> iz) {
    const auto c = zayif.lock();
    const auto pc = zayifPc.lock();
    if (c && pc) relay(c, pc, room, iz);
  });
}

void Server::relay(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
                   const std::shared_ptr<Room>& room, const std::shared_ptr<rtc::RemoteTrack>& track) {
  // The stack makes audio tracks only: our offers carry nothing else.
  auto ileten = rtc::LocalStaticRtpTrack::create(track->codec(), izKimligi(c->id), c->id);
  if (!ileten) return;
  const auto iz = *ileten;
  {
    std::lock_guard kilit(mu);
    if (c->pc != pc) return;  // a late track of an old connection never enters the room
    room->tracks[iz->id()] = iz;
    signalRoomLocked(room);
  }
  // Packets flow on the media thread from here on, without any lock.
  track->forwardTo(iz, [this, room, iz](const rtc::Error&) {
    std::lock_guard kilit(mu);
    const auto kayit = room->tracks.find(iz->id());
    if (kayit == room->tracks.end() || kayit->second != iz) return;
    room->tracks.erase(kayit);
    signalRoomLocked(room);
  });
}

void Server::signalRoomLocked(const std::shared_ptr<Room>& room) {
  for (int i = 0; i < kHemenDeneme; ++i) {
    if (trySignal(*room)) return;
  }
  auto saat = std::make_shared<boost::asio::steady_timer>(arkaPlan_, kGecikmeliDeneme);
  saat->async_wait([this, room, saat](boost::system::error_code) {
    std::lock_guard kilit(mu);
    signalRoomLocked(room);
  });
}

bool Server::trySignal(Room& room) {
  for (const auto& [id, uye] : room.peers) {
    if (!uye->pc) continue;
    std::vector<std::shared_ptr<rtc::LocalStaticRtpTrack>> istenen;
    const std::string kendi = izKimligi(uye->id);
    for (const auto& [izAdi, iz] : room.tracks)
      if (izAdi != kendi) istenen.push_back(iz);
    if (uye->gonderilen == istenen) continue;
    const auto adim = uye->pc->negotiate(istenen);
    if (!adim) return false;
    switch (adim->outcome) {
      case rtc::Negotiation::Outcome::Closed:
        continue;
      case rtc::Negotiation::Outcome::AwaitingAnswer:
        uye->pending = true;  // never a second offer while one is outstanding
        continue;
      case rtc::Negotiation::Outcome::Unchanged:
        break;
      case rtc::Negotiation::Outcome::Offer: {
        msg m;
        m.Type = "offer";
        m.SDP = adim->offer;
        uye->send(m);
        uye->adaylar->teklifGitti();
        break;
      }
    }
    uye->gonderilen = std::move(istenen);
  }
  return true;
}

void Server::cevap(Client& c, const msg& m) {
  std::lock_guard kilit(mu);
  if (!c.pc) return;
  if (auto sonuc = c.pc->setRemoteAnswer(m.SDP); !sonuc) {
    logYaz("[%s] cevap hatası: %s", c.id.c_str(), sonuc.hata().message.c_str());
  }
  if (c.pending) {
    c.pending = false;
    signalRoomLocked(c.room);
  }
}

void Server::aday(Client& c, const msg& m) {
  if (m.Candidate.empty()) return;
  const auto bilgi = adayCoz(m.Candidate);
  if (!bilgi) return;
  std::lock_guard kilit(mu);
  if (c.pc) (void)c.pc->addIceCandidate(*bilgi);  // refused candidates are ignored
}

}  // namespace talvik
