#include "cekirdek/Server.h"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <filesystem>

#include "cekirdek/YoneticiMi.h"
#include "gunluk/Log.h"
#include "metin/Bicim.h"
#include "metin/Kimlik.h"
#include "platform/Soket.h"
#include "rtc/base/Clock.h"
#include "rtc/base/TokenBucket.h"

namespace talvik {
namespace {

using namespace std::chrono_literals;

// Messages of one session: a page sends a handful at a time (an answer and its candidates, a
// click); a session that keeps sending faster than this is flooding and is ended.
constexpr std::int64_t kMesajKovasi = 200;
constexpr std::int64_t kSaniyedeMesaj = 50;
// Wrong room passwords of one session: one that keeps guessing is ended (its sender's guesses
// also take turns, see SifreDenemeleri).
constexpr int kSifreDenemeSiniri = 10;
// WebSocket close codes.
constexpr std::uint16_t kGecersizVeri = 1007;
constexpr std::uint16_t kKuralIhlali = 1008;

// Tells a session whose join waits for its password turn how long it waits.
msg siraMesaji(std::chrono::steady_clock::duration bekleme) {
  msg m;
  m.Type = "bekle";
  const auto saniye = std::chrono::ceil<std::chrono::seconds>(bekleme).count();
  m.Text = bicimle("Şifre denemesi sırada: %lld saniye sonra denenecek.", static_cast<long long>(saniye));
  return m;
}

void cokYanlis(const Client& c) {
  logYaz("[%s] çok fazla yanlış oda şifresi (%s), oturum kapatıldı", c.id.c_str(), c.ws->uzakAdres().metin().c_str());
}

}  // namespace

Server::Server(Parcalar p)
    : port_(p.ayar.Port),
      ag_(std::move(p.ag)),
      bellek_(arkaPlan_.get_executor()),
      odalar_(mu_, p.ayar, std::move(p.ayarYolu)),
      oturumlar_(mu_),
      medya_(mu_, std::move(p.udpMux), std::move(p.motor), arkaPlan_.get_executor(),
             [this](const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc) {
               uyelik_.leaveIf(c, pc, "Ses bağlantısı koptu.");
             }),
      uyelik_(mu_, odalar_, oturumlar_, medya_, bellek_, arkaPlan_.get_executor(), p.baglanmaSuresi),
      yonetim_(mu_, odalar_, oturumlar_, uyelik_, std::move(p.sertifikaParmakIzi), std::move(p.guvenilir)) {}

void Server::yonetimDegisti() {
  std::lock_guard kilit(mu_);
  yonetim_.yoneticilereGonderLocked();
}

std::string Server::ad() const {
  std::lock_guard kilit(mu_);
  return odalar_.adLocked();
}

Sonuc<void> Server::disAdresDegisti(const std::string& disIP) { return medya_.motoruYenile(disIP); }

void Server::agDurumu(const AgDurum& durum) {
  msg m;
  m.Type = "ag";
  m.Ag = durum;
  std::lock_guard kilit(mu_);
  oturumlar_.herkeseLocked(m);
}

boost::asio::awaitable<void> Server::handleWS(std::shared_ptr<WsBaglanti> ws) {
  auto c = std::make_shared<Client>(newID(), ws, yoneticiMi(ws->uzakAdres(), ws->origin(), port_),
                                    co_await boost::asio::this_coro::executor);
  ws->kimlikAta(c->id);

  msg yonetim, merhaba;
  std::optional<ListeYayini> durum;
  {
    std::lock_guard kilit(mu_);
    oturumlar_.ekleLocked(c);
    durum = oturumlar_.listeLocked(odalar_, c);
    merhaba.Server = odalar_.adLocked();
    if (c->yerel) yonetim = yonetim_.gorunumLocked();
  }
  merhaba.Type = "hello";
  merhaba.ID = c->id;
  merhaba.Ag = ag_->Durum();
  merhaba.Yonetici = c->yerel;
  c->send(merhaba);
  if (c->yerel) c->send(yonetim);
  durum->gonder();

  ws->canliTutBaslat();
  const auto yurutucu = co_await boost::asio::this_coro::executor;
  BekleyenKatilma bekleyen(yurutucu);
  rtc::TokenBucket mesajHizi(kSaniyedeMesaj, kMesajKovasi);
  std::uint16_t kapanis = 0;  // the close code sent to the peer, if any
  for (;;) {
    // Pings count against the limit too: answering each costs a write.
    auto cerceve = co_await ws->oku([&mesajHizi] { return mesajHizi.take(rtc::steadyMicros()); });
    if (!cerceve) {
      if (cerceve.hata().tur == HataTuru::HizAsimi) {
        logYaz("[%s] çok hızlı mesaj gönderdi (%s), oturum kapatıldı", c->id.c_str(), ws->uzakAdres().metin().c_str());
        kapanis = kKuralIhlali;
      }
      break;
    }
    const auto okundu = std::chrono::steady_clock::now();
    auto m = mesajCoz(*cerceve);
    if (!m) {  // a frame that does not decode ends the session
      kapanis = kGecersizVeri;
      break;
    }
    // A newer request replaces a join that still waits for its turn.
    if (m->Type == "join" || m->Type == "leave") bekleyen.vazgec();
    if (m->Type == "join") {
      // A join to a room with a password waits for its sender's turn while the reading goes on,
      // so that pongs and the session's other messages are not held up by it.
      auto sira = uyelik_.sifreSirasi(*c, *m, bekleyen.hazirla());
      if (const auto bekleme = sira.bekleme(); bekleme > bekleme.zero()) {
        c->send(siraMesaji(bekleme));
        bekleyen.basla(bekleme, [this, c, sira = std::move(sira), m = std::move(*m), okundu, yurutucu]() mutable {
          siraylaKatil(c, sira, m, okundu, yurutucu);
        });
        continue;
      }
      sira.kullan();
    }
    mesajiIsle(c, *m, okundu);
    if (c->yanlisSifre >= kSifreDenemeSiniri) {
      kapanis = kKuralIhlali;
      cokYanlis(*c);
      break;
    }
  }
  bekleyen.vazgec();

  // Out of the list first: the leave's room list is not written to a connection that is closing.
  {
    std::lock_guard kilit(mu_);
    oturumlar_.cikarLocked(c);
  }
  uyelik_.leave(c);
  // One turn of the executor lets queued frames (the reply that led to the close) go out first.
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
  ws->kapat(kapanis);
  bellek_.planla();  // the session's buffers go with it
}

void Server::siraylaKatil(const std::shared_ptr<Client>& c, SifreDenemeleri::Sira& sira, const msg& m,
                          std::chrono::steady_clock::time_point okundu, const boost::asio::any_io_executor& yurutucu) {
  sira.kullan();
  mesajiIsle(c, m, okundu);
  if (c->yanlisSifre < kSifreDenemeSiniri) return;
  cokYanlis(*c);
  // One turn later, so that the answer that led to it goes out first; the reader then ends.
  boost::asio::post(yurutucu, [ws = c->ws] { ws->kapat(kKuralIhlali); });
}

void Server::mesajiIsle(const std::shared_ptr<Client>& c, const msg& m,
                        std::chrono::steady_clock::time_point okundu) {
  if (m.Type == "mute") {
    sessizAyarla(*c, m.Muted);
  } else if (m.Type == "admin") {
    if (c->yerel) {
      yonetim_.yonet(*c, m);
    } else {
      c->send(hataMesaji("Bu işlem sadece sunucunun kurulu olduğu bilgisayardan yapılabilir."));
    }
  } else if (m.Type == "join") {
    uyelik_.join(c, m, okundu);
  } else if (m.Type == "leave") {
    uyelik_.leave(c);
  } else if (m.Type == "answer") {
    medya_.cevap(*c, m.SDP);
  } else if (m.Type == "candidate") {
    medya_.aday(*c, m.Candidate);
  }
}

void Server::sessizAyarla(Client& c, bool sessiz) {
  std::optional<ListeYayini> yayin;
  {
    std::lock_guard kilit(mu_);
    if (!c.uyelik.sessizAyarla(sessiz)) return;
    yayin = oturumlar_.broadcastLocked(odalar_);
  }
  yayin->gonder();
}

Sonuc<Kurulum> kur(const Ayar& ayar, std::string ayarYolu, std::shared_ptr<Ag> ag, std::string sertifikaParmakIzi,
                   std::shared_ptr<GuvenilirSertifika> guvenilir, std::chrono::seconds baglanmaSuresi) {
  auto udp = udpAc(ayar.Port);
  if (!udp) return hata(bicimle("UDP %d açılamadı: %s", ayar.Port, udp.hata().mesaj.c_str()));
  auto mux = rtc::UdpMux::create(udp->birak());
  if (!mux) return hata(bicimle("UDP %d açılamadı: %s", ayar.Port, mux.hata().message.c_str()));
  auto motor = Medya::motorKur(*mux, "");
  if (!motor) return motor.hata();

  auto s = std::make_shared<Server>(Server::Parcalar{ayar, std::move(ayarYolu), *mux, *motor, std::move(ag),
                                                     std::move(sertifikaParmakIzi), guvenilir, baglanmaSuresi});
  auto yonlendirici = std::make_shared<Yonlendirici>();
  std::error_code ec;
  if (std::filesystem::is_directory("web", ec)) {
    logYaz("Arayüz ./web klasöründen sunuluyor (geliştirme modu)");
    yonlendirici->web = WebKaynagi::klasor(std::filesystem::current_path(ec) / "web");
  } else {
    yonlendirici->web = WebKaynagi::gomulu();
  }
  yonlendirici->ws = [s](std::shared_ptr<WsBaglanti> ws) { return s->handleWS(std::move(ws)); };
  if (guvenilir) {
    yonlendirici->acmeSinamasi = [guvenilir](std::string_view token) { return guvenilir->sinama(token); };
  }
  return Kurulum{s, yonlendirici};
}

}  // namespace talvik
