#include "cekirdek/Medya.h"

#include <boost/asio/steady_timer.hpp>

#include "gunluk/Log.h"
#include "rtc/sdp/SdpAnswer.h"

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

Medya::Medya(CekirdekKilidi& mu, std::shared_ptr<rtc::UdpMux> udpMux, std::shared_ptr<rtc::Engine> motor,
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
  KILIT_TUTULU(mu_);
  // Our offers carry Opus only, so the member's voice will be the engine's codec.
  auto ileten = rtc::LocalStaticRtpTrack::create(motor_->codec(), izKimligi(c->id), c->id);
  if (!ileten) return std::nullopt;
  auto pc = rtc::PeerConnection::create(motor_);
  if (!pc) return std::nullopt;
  (*pc)->addTransceiverRecvOnly();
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
      ad = c->uyelik.ad();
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
  return Baglanti{*pc, std::move(adaylar), *ileten};
}

// The room already offers the member's forwarding track; its voice only starts to flow. A stream
// that ends (the peer changed it, or the connection closed) leaves the track to the membership,
// which a leave ends.
void Medya::relay(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
                  const std::shared_ptr<Room>& room, const std::shared_ptr<rtc::RemoteTrack>& track) {
  std::shared_ptr<rtc::LocalStaticRtpTrack> ileten;
  {
    std::lock_guard kilit(mu_);
    if (!c->uyelik.baglantisiMi(pc)) return;  // a late track of an old connection never enters the room
    const auto kayit = room->tracks.find(izKimligi(c->id));
    if (kayit == room->tracks.end()) return;
    ileten = kayit->second;
  }
  // Packets flow on the media thread from here on, without any lock.
  track->forwardTo(std::move(ileten), nullptr);
}

void Medya::signalRoomLocked(const std::shared_ptr<Room>& room, Client* once) {
  KILIT_TUTULU(mu_);
  for (int i = 0; i < kHemenDeneme; ++i) {
    if (esitleLocked(*room, once)) return;
  }
  auto saat = std::make_shared<boost::asio::steady_timer>(arkaPlan_, kGecikmeliDeneme);
  saat->async_wait([this, room, saat](boost::system::error_code) {
    std::lock_guard kilit(mu_);
    signalRoomLocked(room);
  });
}

bool Medya::esitleLocked(Room& room, Client* once) {
  bool tamam = true;
  if (once) tamam = uyeleriEsitleLocked(room, {once});
  std::vector<Client*> digerleri;
  digerleri.reserve(room.peers.size());
  for (const auto& [id, uye] : room.peers)
    if (uye.get() != once) digerleri.push_back(uye.get());
  return uyeleriEsitleLocked(room, digerleri) && tamam;
}

bool Medya::uyeleriEsitleLocked(const Room& room, const std::vector<Client*>& uyeler) {
  std::vector<Client*> gidenler;
  std::vector<rtc::PeerConnection::Request> istekler;
  for (Client* uye : uyeler) {
    auto izler = uye->uyelik.esitlenecekIzler(room.tracks, izKimligi(uye->id));
    if (!izler) continue;
    gidenler.push_back(uye);
    istekler.push_back({uye->uyelik.pc(), std::move(*izler)});
  }
  auto adimlar = rtc::PeerConnection::negotiateAll(istekler);
  bool tamam = true;
  for (std::size_t i = 0; i < adimlar.size(); ++i) {
    UyelikKaydi& uyelik = gidenler[i]->uyelik;
    auto& adim = adimlar[i];
    if (!adim) {
      tamam = false;
      continue;
    }
    switch (adim->outcome) {
      case rtc::Negotiation::Outcome::Closed:
        break;
      case rtc::Negotiation::Outcome::AwaitingAnswer:
        uyelik.cevapBekleniyor();
        break;
      case rtc::Negotiation::Outcome::Unchanged:
        uyelik.degismedi(std::move(istekler[i].tracks));
        break;
      case rtc::Negotiation::Outcome::Offer: {
        // Sent under the lock: a member's offers and its leave reach the page in their order.
        msg m;
        m.Type = "offer";
        m.SDP = std::move(adim->offer);
        gidenler[i]->send(m);
        if (const auto sure = uyelik.teklifGitti(std::move(istekler[i].tracks))) ilkTeklif_.ekle(*sure);
        break;
      }
    }
  }
  return tamam;
}

void Medya::katilmaOzetiYazLocked() {
  KILIT_TUTULU(mu_);
  if (ilkTeklif_.sayi() == 0) return;
  const auto ms = [](std::chrono::microseconds us) { return static_cast<double>(us.count()) / 1000.0; };
  logYaz("Katılmalar: %llu; \"join\" okunduktan ilk teklife p50 %.2f ms, p99 %.2f ms, en çok %.2f ms",
         static_cast<unsigned long long>(ilkTeklif_.sayi()), ms(ilkTeklif_.yuzdelik(0.5)),
         ms(ilkTeklif_.yuzdelik(0.99)), ms(ilkTeklif_.enCok()));
  ilkTeklif_.sifirla();
}

void Medya::cevap(Client& c, const std::string& sdp) {
  // Read on this session's thread, before the lock: reading costs no other session anything.
  auto okunan = rtc::parseAnswer(sdp);
  std::lock_guard kilit(mu_);
  if (!c.uyelik.odada()) return;
  auto sonuc = okunan ? c.uyelik.pc()->setRemoteAnswer(std::move(*okunan)) : rtc::Result<void>(okunan.hata());
  if (!sonuc) {
    // An offer that was not answered stays outstanding.
    logYaz("[%s] cevap hatası: %s", c.id.c_str(), sonuc.hata().message.c_str());
    return;
  }
  c.uyelik.cevaplandi();
  if (!uyeleriEsitleLocked(*c.uyelik.oda(), {&c})) signalRoomLocked(c.uyelik.oda());
}
void Medya::aday(Client& c, const std::string& adayJson) {
  if (adayJson.empty()) return;
  const auto bilgi = adayCoz(adayJson);
  if (!bilgi) return;
  std::lock_guard kilit(mu_);
  if (c.uyelik.odada()) (void)c.uyelik.pc()->addIceCandidate(*bilgi);  // refused candidates are ignored
}

}  // namespace talvik
