#include "Server.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <algorithm>
#include <filesystem>

#include "HizSiniri.h"

#include "metin/Bicim.h"
#include "metin/Kimlik.h"
#include "gunluk/Log.h"
#include "YoneticiMi.h"
#include "platform/Platform.h"

namespace talvik {
namespace {

using namespace std::chrono_literals;

// Messages of one session: a page sends a handful at a time (an answer and its candidates, a
// click); a session that keeps sending faster than this is flooding and is ended.
constexpr double kMesajKovasi = 200;
constexpr double kSaniyedeMesaj = 50;
// Wrong room passwords of one session: the first few are typing mistakes; after them every join
// waits, and a session that keeps guessing is ended.
constexpr int kSifreYavaslatma = 3;
constexpr auto kSifreBeklemesi = 1s;
constexpr int kSifreDenemeSiniri = 10;
// WebSocket close codes.
constexpr std::uint16_t kGecersizVeri = 1007;
constexpr std::uint16_t kKuralIhlali = 1008;

boost::asio::awaitable<void> bekle(std::chrono::steady_clock::duration sure) {
  boost::asio::steady_timer saat(co_await boost::asio::this_coro::executor, sure);
  co_await saat.async_wait(boost::asio::use_awaitable);
}

}  // namespace

std::shared_ptr<Room> Server::findRoom(std::string_view id) const {
  for (const auto& r : rooms) {
    if (r->ID == id) return r;
  }
  return nullptr;
}

msg Server::stateLocked() const {
  msg m;
  m.Type = "state";
  for (const auto& r : rooms) {
    roomView v{r->ID, r->Name, !r->Password.empty(), {}};
    std::vector<const Client*> uyeler;
    for (const auto& [id, c] : r->peers) uyeler.push_back(c.get());
    std::sort(uyeler.begin(), uyeler.end(), [](const Client* a, const Client* b) { return a->sira < b->sira; });
    for (const Client* c : uyeler) v.Peers.push_back(peerView{c->id, c->name, c->muted});
    m.Rooms.push_back(std::move(v));
  }
  return m;
}

void Server::broadcastLocked() const {
  const std::string cerceve = mesajKodla(stateLocked());
  for (const auto& c : clients) c->sendState(cerceve);
}

Sonuc<void> Server::kaydetLocked() {
  ayar.SunucuAdi = name;
  ayar.Odalar.clear();
  for (const auto& r : rooms) ayar.Odalar.push_back(OdaAyar{r->ID, r->Name, r->Password});
  ayar.Odalar.insert(ayar.Odalar.end(), kapaliOdalar.begin(), kapaliOdalar.end());
  if (ayarYolu.empty()) return {};
  return ayarYaz(ayarYolu, ayar);
}

boost::asio::awaitable<void> Server::handleWS(std::shared_ptr<WsBaglanti> ws) {
  auto c = std::make_shared<Client>(newID(), ws, yoneticiMi(ws->uzakAdres(), ws->origin()),
                                    co_await boost::asio::this_coro::executor);
  ws->kimlikAta(c->id);

  msg durum, yonetim, merhaba;
  {
    std::lock_guard kilit(mu);
    clients.insert(c);
    durum = stateLocked();
    merhaba.Server = name;
    if (c->yerel) {
      yonetim.Type = "yonetim";
      yonetim.Yonetim = yonetimLocked();
    }
  }
  merhaba.Type = "hello";
  merhaba.ID = c->id;
  merhaba.Ag = ag->Durum();
  merhaba.Yonetici = c->yerel;
  c->send(merhaba);
  if (c->yerel) c->send(yonetim);
  c->send(durum);

  ws->canliTutBaslat();
  HizSiniri mesajHizi(kMesajKovasi, kSaniyedeMesaj);
  std::uint16_t kapanis = 0;  // the close code sent to the peer, if any
  for (;;) {
    auto cerceve = co_await ws->oku();
    if (!cerceve) break;
    if (!mesajHizi.izinVer()) {
      logYaz("[%s] çok hızlı mesaj gönderdi (%s), oturum kapatıldı", c->id.c_str(), ws->uzakAdres().c_str());
      kapanis = kKuralIhlali;
      break;
    }
    auto m = mesajCoz(*cerceve);
    if (!m) {  // a frame that does not decode ends the session
      kapanis = kGecersizVeri;
      break;
    }
    if (m->Type == "join" && c->yanlisSifre >= kSifreYavaslatma) co_await bekle(kSifreBeklemesi);
    mesajiIsle(c, *m);
    if (c->yanlisSifre >= kSifreDenemeSiniri) {
      logYaz("[%s] çok fazla yanlış oda şifresi (%s), oturum kapatıldı", c->id.c_str(), ws->uzakAdres().c_str());
      kapanis = kKuralIhlali;
      break;
    }
  }

  // Out of the list first: the leave's room list is not written to a connection that is closing.
  {
    std::lock_guard kilit(mu);
    clients.erase(c);
  }
  leave(c);
  // One turn of the executor lets queued frames (the reply that led to the close) go out first.
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
  ws->kapat(kapanis);
  bellekIadesiPlanla();  // the session's buffers go with it
}

msg hataMesaji(std::string text) {
  msg m;
  m.Type = "error";
  m.Text = std::move(text);
  return m;
}

void Server::mesajiIsle(const std::shared_ptr<Client>& c, const msg& m) {
  if (m.Type == "mute") {
    std::lock_guard kilit(mu);
    if (!c->room) return;
    c->muted = m.Muted;
    broadcastLocked();
  } else if (m.Type == "admin") {
    if (c->yerel) {
      yonet(*c, m);
    } else {
      c->send(hataMesaji("Bu işlem sadece sunucunun kurulu olduğu bilgisayardan yapılabilir."));
    }
  } else if (m.Type == "join") {
    join(c, m);
  } else if (m.Type == "leave") {
    leave(c);
  } else if (m.Type == "answer") {
    cevap(*c, m);
  } else if (m.Type == "candidate") {
    aday(*c, m);
  }
}

Sonuc<Kurulum> kur(const Ayar& ayar, int udpPort) {
  auto s = std::make_shared<Server>();
  s->name = ayar.SunucuAdi;
  s->ayar = ayar;

  int sira = 0;
  for (OdaAyar oda : ayar.Odalar) {
    ++sira;
    if (oda.ID.empty()) oda.ID = "oda" + std::to_string(sira);
    if (static_cast<int>(s->rooms.size()) < kOdaSiniri) {
      s->rooms.push_back(yeniOda(oda.ID, oda.Ad, oda.Sifre));
    } else {
      logYaz("En fazla %d oda açık olabilir: '%s' odası kapalı kalıyor", kOdaSiniri, oda.Ad.c_str());
      s->kapaliOdalar.push_back(std::move(oda));
    }
  }
  if (s->rooms.empty()) s->rooms.push_back(yeniOda("genel", "Genel Sohbet", ""));

  auto udp = udpAc(udpPort);
  if (!udp) return hata(bicimle("UDP %d açılamadı: %s", udpPort, udp.hata().mesaj.c_str()));
  auto mux = rtc::UdpMux::create(udp->birak());
  if (!mux) return hata(bicimle("UDP %d açılamadı: %s", udpPort, mux.hata().message.c_str()));
  s->udpMux = *mux;

  s->ag = yeniAg(ayar.Port, ayar.DisAdres, ayar.UPnP.value_or(true));

  auto api = s->yeniAPI("");
  if (!api) return api.hata();
  s->api = *api;

  auto yonlendirici = std::make_shared<Yonlendirici>();
  std::error_code ec;
  if (std::filesystem::is_directory("web", ec)) {
    logYaz("Arayüz ./web klasöründen sunuluyor (geliştirme modu)");
    yonlendirici->web = WebKaynagi::klasor(std::filesystem::current_path(ec) / "web");
  } else {
    yonlendirici->web = WebKaynagi::gomulu();
  }
  yonlendirici->ws = [s](std::shared_ptr<WsBaglanti> ws) { return s->handleWS(std::move(ws)); };
  return Kurulum{s, yonlendirici};
}

}  // namespace talvik
