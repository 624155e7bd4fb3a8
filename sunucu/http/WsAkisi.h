#pragma once
// One WebSocket connection over a stream (plain TCP or TLS) behind WsBaglanti: the write queue
// with its deadline, the pings, reading and closing. Only the HTTP service, which makes one per
// upgrade, includes this and so Beast.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "gunluk/Log.h"
#include "http/WsBaglanti.h"

namespace talvik {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

inline constexpr size_t kMesajSiniri = 65536;
inline constexpr auto kYazmaSuresi = std::chrono::seconds(5);
// Also the pong deadline: a peer that has not answered one ping by the next is gone.
inline constexpr auto kPingAraligi = std::chrono::seconds(25);
// A close frame that the peer does not answer in this time is not waited for.
inline constexpr auto kKapanisSuresi = std::chrono::seconds(2);
// A session that stops reading keeps at most this much queued; beyond it its writes fail.
inline constexpr size_t kKuyrukSiniri = 4 * 1024 * 1024;
// A message, once begun, must be whole within this. Pages and clients send each message at once;
// a peer that starts one and never ends it would otherwise hold its buffer for good.
inline constexpr auto kMesajSuresi = std::chrono::seconds(10);
// Sent to a peer that breaks the rules of the connection (too fast, a message left unfinished).
inline constexpr std::uint16_t kKuralIhlaliKodu = 1008;

// What a session sees of its connection; one implementation per transport.
struct WsBaglanti::Ic {
  Ic(UzakAdres uzak, std::optional<std::string> org) : uzakAdres(std::move(uzak)), origin(std::move(org)) {}
  virtual ~Ic() = default;
  virtual void kimlikAta(const std::string& id) = 0;
  // `liste`: a room list, which a newer one may replace while both wait (WsBaglanti::listeGonder).
  virtual void gonder(WsBaglanti::Cerceve cerceve, bool liste) = 0;
  virtual asio::awaitable<Sonuc<std::string>> oku(std::function<bool()> izinVer) = 0;
  virtual void canliTutBaslat() = 0;
  virtual void kapat(std::uint16_t kod) = 0;

  const UzakAdres uzakAdres;
  const std::optional<std::string> origin;
};

template <class Akis>
struct WsAkisi final : WsBaglanti::Ic, std::enable_shared_from_this<WsAkisi<Akis>> {
  websocket::stream<Akis> ws;
  beast::flat_buffer okumaTamponu;
  asio::steady_timer yazmaSaati;
  asio::steady_timer pingSaati;
  asio::steady_timer mesajSaati;
  std::function<bool()> izinVer;  // the running read's; asked for each control frame
  bool hizAsildi = false;
  bool pingBekliyor = false;
  bool pongBekleniyor = false;  // a ping went out and no pong has come back yet
  bool kapandi = false;
  std::uint64_t yazimNo = 0;  // the write that the deadline timer belongs to
  bool zamanAsimi = false;

  std::mutex wmu;  // guards everything below
  std::string kimlik;
  struct Bekleyen {
    WsBaglanti::Cerceve cerceve;
    bool liste;
  };
  std::deque<Bekleyen> kuyruk;  // its front is being written while yaziyor
  size_t kuyrukBayti = 0;
  bool yaziyor = false;
  std::optional<std::string> kaputHata;

  WsAkisi(Akis akis, UzakAdres uzak, std::optional<std::string> org)
      : Ic(std::move(uzak), std::move(org)),
        ws(std::move(akis)),
        yazmaSaati(ws.get_executor()),
        pingSaati(ws.get_executor()),
        mesajSaati(ws.get_executor()) {}

  // A session that cannot be written to is closed, so that its reader ends and it leaves its
  // room; the failure is logged once and later frames are dropped quietly.
  void kir(const std::string& id, const std::string& neden) {
    logYaz("[%s] yazma hatası: %s", id.c_str(), neden.c_str());
    kapat(0);
  }

  void kimlikAta(const std::string& id) override {
    std::lock_guard kilit(wmu);
    kimlik = id;
  }

  void gonder(WsBaglanti::Cerceve cerceve, bool liste) override {
    std::unique_lock kilit(wmu);
    if (kaputHata) return;
    if (liste && kuyruk.size() > 1 && kuyruk.back().liste) {
      kuyrukBayti = kuyrukBayti - kuyruk.back().cerceve->size() + cerceve->size();
      kuyruk.back().cerceve = std::move(cerceve);
      return;
    }
    if (kuyrukBayti + cerceve->size() > kKuyrukSiniri) {
      // The writer drops what is queued once its current write ends.
      kaputHata = "yazma kuyruğu doldu (istemci okumuyor)";
      const std::string id = kimlik, neden = *kaputHata;
      kilit.unlock();
      kir(id, neden);
      return;
    }
    kuyrukBayti += cerceve->size();
    kuyruk.push_back({std::move(cerceve), liste});
    if (yaziyor) return;
    yaziyor = true;
    kilit.unlock();
    asio::post(ws.get_executor(), [self = this->shared_from_this()] { self->siradakiniYaz(); });
  }

  // Runs on the connection's strand; one write at a time.
  void siradakiniYaz() {
    WsBaglanti::Cerceve cerceve;
    {
      std::lock_guard kilit(wmu);
      if (kuyruk.empty() || kaputHata) {
        kuyruk.clear();
        kuyrukBayti = 0;
        yaziyor = false;
        return;
      }
      cerceve = kuyruk.front().cerceve;
    }
    const std::uint64_t no = ++yazimNo;
    zamanAsimi = false;
    yazmaSaati.expires_after(kYazmaSuresi);
    yazmaSaati.async_wait([self = this->shared_from_this(), no](beast::error_code ec) {
      if (ec || self->yazimNo != no) return;
      // The write fails at once; the session is then closed as broken.
      self->zamanAsimi = true;
      beast::error_code yoksay;
      beast::get_lowest_layer(self->ws).socket().shutdown(asio::ip::tcp::socket::shutdown_send, yoksay);
    });
    ws.text(true);
    ws.async_write(asio::buffer(*cerceve), [self = this->shared_from_this(), cerceve](beast::error_code ec, size_t) {
      self->yazimNo++;
      self->yazmaSaati.cancel();
      self->yazildi(ec);
    });
  }

  void yazildi(beast::error_code ec) {
    std::unique_lock kilit(wmu);
    if (!ec || kaputHata) {
      kuyrukBayti -= kuyruk.front().cerceve->size();
      kuyruk.pop_front();
      kilit.unlock();
      siradakiniYaz();
      return;
    }
    kaputHata = zamanAsimi ? std::string("yazma zaman aşımı (5 saniye)") : ec.message();
    kuyruk.clear();
    kuyrukBayti = 0;
    yaziyor = false;
    const std::string id = kimlik, neden = *kaputHata;
    kilit.unlock();
    // A connection that we closed ourselves, or that the peer closed while a write was under way
    // (the stream then cancels it), is no failure worth a line.
    const bool kapanirken = ec == asio::error::operation_aborted || ec == websocket::error::closed;
    if (!kapandi && !kapanirken) kir(id, neden);
  }

  void pingZamanla() {
    pingSaati.expires_after(kPingAraligi);
    pingSaati.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (ec || self->kapandi) return;
      if (self->pongBekleniyor) {
        // Closing ends the reader, and the session leaves its room like any closed one.
        std::unique_lock kilit(self->wmu);
        const std::string id = self->kimlik;
        kilit.unlock();
        logYaz("[%s] ping yanıtsız kaldı, bağlantı kapatıldı", id.c_str());
        self->baglantiyiKapat(0);
        return;
      }
      if (!self->pingBekliyor) {
        self->pingBekliyor = true;
        self->pongBekleniyor = true;
        self->ws.async_ping({}, [self](beast::error_code) { self->pingBekliyor = false; });
      }
      self->pingZamanla();
    });
  }

  // Pings and pongs take turns of the same limit as messages: answering each costs a write.
  void kontrolCercevesi(websocket::frame_type tur) {
    if (tur == websocket::frame_type::pong) pongBekleniyor = false;
    if (tur == websocket::frame_type::close || kapandi || !izinVer || izinVer()) return;
    hizAsildi = true;
    // Not from inside the read that called us; the read then ends with the close.
    asio::post(ws.get_executor(), [self = this->shared_from_this()] { self->baglantiyiKapat(kKuralIhlaliKodu); });
  }

  asio::awaitable<Sonuc<std::string>> oku(std::function<bool()> izin) override {
    auto self = this->shared_from_this();
    okumaTamponu.clear();
    izinVer = std::move(izin);
    beast::error_code ec;
    bool basladi = false;
    while (!hizAsildi) {
      co_await ws.async_read_some(okumaTamponu, 0, asio::redirect_error(asio::use_awaitable, ec));
      if (ec || ws.is_message_done()) break;
      if (!basladi) mesajSaatiniKur();
      basladi = true;
    }
    mesajSaati.cancel();
    const bool izinli = !hizAsildi && (ec || izinVer());
    izinVer = nullptr;  // the limit belongs to the caller, who may be gone by the next frame
    if (!izinli) co_return hata("mesaj sınırı aşıldı", HataTuru::HizAsimi);
    if (ec) co_return hata(ec.message());
    co_return beast::buffers_to_string(okumaTamponu.data());
  }

  void mesajSaatiniKur() {
    mesajSaati.expires_after(kMesajSuresi);
    mesajSaati.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (ec || self->kapandi) return;
      std::unique_lock kilit(self->wmu);
      const std::string id = self->kimlik;
      kilit.unlock();
      logYaz("[%s] yarım mesaj %lld saniyede tamamlanmadı, bağlantı kapatıldı", id.c_str(),
             static_cast<long long>(kMesajSuresi.count()));
      self->baglantiyiKapat(kKuralIhlaliKodu);
    });
  }

  void canliTutBaslat() override {
    asio::dispatch(ws.get_executor(), [self = this->shared_from_this()] { self->pingZamanla(); });
  }

  void kapat(std::uint16_t kod) override {
    asio::dispatch(ws.get_executor(), [self = this->shared_from_this(), kod] { self->baglantiyiKapat(kod); });
  }

  // With a code, a close frame goes first (answered or not within kKapanisSuresi).
  void baglantiyiKapat(std::uint16_t kod) {
    if (kapandi) return;
    kapandi = true;
    pingSaati.cancel();
    mesajSaati.cancel();
    if (kod == 0) return soketiKapat();
    beast::get_lowest_layer(ws).expires_after(kKapanisSuresi);
    ws.async_close(websocket::close_reason(kod), [self = this->shared_from_this()](beast::error_code) {
      self->soketiKapat();
    });
  }

  void soketiKapat() {
    beast::error_code yoksay;
    beast::get_lowest_layer(ws).socket().close(yoksay);
  }
};

}  // namespace talvik
