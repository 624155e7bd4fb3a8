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
  if (!motor) return hata(motor.error().message);
  return *motor;
}

// The three handlers of a session's peer connection. They hold the session weakly: a closed
// connection drops its handlers, and a session that is gone has nothing left to do.
void Server::baglantiKur(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
                         const std::shared_ptr<Room>& room) {
  std::weak_ptr<Client> zayif = c;
  std::weak_ptr<rtc::PeerConnection> zayifPc = pc;
  pc->onLocalCandidate([this, zayif](std::optional<rtc::IceCandidate> aday) {
    const auto c = zayif.lock();
    if (!aday || !c) return;
    msg m;
    m.Type = "candidate";
    m.Candidate = adayKodla(rtc::toInit(*aday));
    // Candidates appear while the offer is being set, under mu: waiting for mu puts them behind
    // the offer, which a browser needs before it can add them.
    std::lock_guard kilit(mu);
    c->send(m);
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
  if (track->kind() != "audio") return;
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
    if (!trySignal(*room)) return;
  }
  auto saat = std::make_shared<boost::asio::steady_timer>(arkaPlan_, kGecikmeliDeneme);
  saat->async_wait([this, room, saat](boost::system::error_code) {
    std::lock_guard kilit(mu);
    signalRoomLocked(room);
  });
}

bool Server::trySignal(Room& room) {
  for (const auto& [id, uye] : room.peers) {
    const auto& pc = uye->pc;
    if (!pc || pc->connectionState() == rtc::PeerConnectionState::Closed) continue;
    if (pc->signalingState() != rtc::SignalingState::Stable) {
      uye->pending = true;  // never a second offer while one is outstanding
      continue;
    }
    const std::string kendi = izKimligi(uye->id);
    bool degisti = !pc->hasLocalDescription();
    std::set<std::string> kalan;
    for (const auto& gonderen : pc->senders()) {
      const auto iz = gonderen->track();
      if (!iz) continue;
      const auto kayit = room.tracks.find(iz->id());
      if (kayit != room.tracks.end() && kayit->second == iz) {
        kalan.insert(iz->id());
        continue;
      }
      if (!pc->removeTrack(gonderen)) return true;
      degisti = true;
    }
    for (const auto& [izAdi, iz] : room.tracks) {
      if (izAdi == kendi || kalan.contains(izAdi)) continue;
      if (!pc->addTrack(iz)) return true;
      degisti = true;
    }
    if (!degisti) continue;
    auto teklif = pc->createOffer();
    if (!teklif || !pc->setLocalDescription(*teklif)) return true;
    msg m;
    m.Type = "offer";
    m.SDP = std::move(*teklif);
    uye->send(m);
  }
  return false;
}

void Server::cevap(Client& c, const msg& m) {
  std::lock_guard kilit(mu);
  if (!c.pc) return;
  if (auto sonuc = c.pc->setRemoteAnswer(m.SDP); !sonuc) {
    logYaz("[%s] cevap hatası: %s", c.id.c_str(), sonuc.error().message.c_str());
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
  if (c.pc) (void)c.pc->addIceCandidate(*bilgi);
}

}  // namespace talvik
