#include "cekirdek/Medya.h"

#include <boost/asio/steady_timer.hpp>

#include "gunluk/Log.h"

namespace talvik {
namespace {

constexpr int kHemenDeneme = 25;
constexpr auto kGecikmeliDeneme = std::chrono::seconds(3);

}  // namespace

Sonuc<std::shared_ptr<rtc::Engine>> Medya::motorKur(const std::shared_ptr<rtc::UdpMux>& udpMux,
                                                    const std::string& disIP) {
  auto motor = rtc::Engine::create(rtc::EngineSettings{udpMux, disIP, false});
  if (!motor) return hata(motor.hata().message);
  return *motor;
}

Medya::Medya(std::mutex& mu, std::shared_ptr<rtc::UdpMux> udpMux, std::shared_ptr<rtc::Engine> motor,
             boost::asio::any_io_executor arkaPlan, BaglantiKoptu koptu)
    : mu_(mu), udpMux_(std::move(udpMux)), motor_(std::move(motor)), arkaPlan_(std::move(arkaPlan)),
      koptu_(std::move(koptu)) {}

Sonuc<void> Medya::motoruYenile(const std::string& disIP) {
  auto motor = motorKur(udpMux_, disIP);
  if (!motor) return motor.hata();
  std::lock_guard kilit(mu_);
  motor_ = *motor;
  return {};
}

// The handlers hold the session weakly: a closed connection drops its handlers, and a session
// that is gone has nothing left to do.
std::optional<Medya::Baglanti> Medya::baglantiAcLocked(const std::shared_ptr<Client>& c,
                                                        const std::shared_ptr<Room>& room) {
  auto pc = rtc::PeerConnection::create(motor_);
  if (!pc) return std::nullopt;
  if (!(*pc)->addTransceiverRecvOnly()) {
    (*pc)->close();
    return std::nullopt;
  }
  std::weak_ptr<Client> zayif = c;
  std::weak_ptr<rtc::PeerConnection> zayifPc = *pc;
  auto adaylar = std::make_shared<AdayKuyrugu>([zayif](const msg& m) {
    if (const auto c = zayif.lock()) c->send(m);
  });
  (*pc)->onLocalCandidate([adaylar](std::optional<rtc::IceCandidate> aday) {
    if (!aday) return;
    msg m;
    m.Type = "candidate";
    m.Candidate = adayKodla(rtc::toInit(*aday));
    adaylar->ekle(std::move(m));
  });
  (*pc)->onConnectionStateChange([this, zayif, zayifPc](rtc::PeerConnectionState durum) {
    const auto c = zayif.lock();
    if (!c) return;
    std::string ad;
    {
      std::lock_guard kilit(mu_);
      ad = c->name;
    }
    logYaz("[%s] %s: bağlantı %s", c->id.c_str(), ad.c_str(), std::string(rtc::toString(durum)).c_str());
    if (durum != rtc::PeerConnectionState::Failed) return;
    if (const auto pc = zayifPc.lock()) koptu_(c, pc);
  });
  (*pc)->onTrack([this, zayif, zayifPc, room](std::shared_ptr<rtc::RemoteTrack> iz) {
    const auto c = zayif.lock();
    const auto pc = zayifPc.lock();
    if (c && pc) relay(c, pc, room, iz);
  });
  return Baglanti{*pc, std::move(adaylar)};
}

void Medya::relay(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
                  const std::shared_ptr<Room>& room, const std::shared_ptr<rtc::RemoteTrack>& track) {
  // The stack makes audio tracks only: our offers carry nothing else.
  auto ileten = rtc::LocalStaticRtpTrack::create(track->codec(), izKimligi(c->id), c->id);
  if (!ileten) return;
  const auto iz = *ileten;
  {
    std::lock_guard kilit(mu_);
    if (c->pc != pc) return;  // a late track of an old connection never enters the room
    room->tracks[iz->id()] = iz;
    odayiEsitleLocked(room);
  }
  // Packets flow on the media thread from here on, without any lock.
  track->forwardTo(iz, [this, room, iz](const rtc::Error&) {
    std::lock_guard kilit(mu_);
    const auto kayit = room->tracks.find(iz->id());
    if (kayit == room->tracks.end() || kayit->second != iz) return;
    room->tracks.erase(kayit);
    odayiEsitleLocked(room);
  });
}

void Medya::odayiEsitleLocked(const std::shared_ptr<Room>& room) {
  for (int i = 0; i < kHemenDeneme; ++i) {
    if (esitleLocked(*room)) return;
  }
  auto saat = std::make_shared<boost::asio::steady_timer>(arkaPlan_, kGecikmeliDeneme);
  saat->async_wait([this, room, saat](boost::system::error_code) {
    std::lock_guard kilit(mu_);
    odayiEsitleLocked(room);
  });
}

bool Medya::esitleLocked(Room& room) {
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

void Medya::cevap(Client& c, const std::string& sdp) {
  std::lock_guard kilit(mu_);
  if (!c.pc) return;
  if (auto sonuc = c.pc->setRemoteAnswer(sdp); !sonuc) {
    logYaz("[%s] cevap hatası: %s", c.id.c_str(), sonuc.hata().message.c_str());
  }
  if (c.pending) {
    c.pending = false;
    odayiEsitleLocked(c.room);
  }
}

void Medya::aday(Client& c, const std::string& adayJson) {
  if (adayJson.empty()) return;
  const auto bilgi = adayCoz(adayJson);
  if (!bilgi) return;
  std::lock_guard kilit(mu_);
  if (c.pc) (void)c.pc->addIceCandidate(*bilgi);  // refused candidates are ignored
}

}  // namespace talvik
