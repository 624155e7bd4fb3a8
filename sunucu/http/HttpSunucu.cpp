// HTTP and the WebSocket upgrade, each over plain TCP or over TLS on the same port.
#include "http/HttpSunucu.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>

#include "gunluk/Log.h"
#include "http/BaglantiSiniri.h"
#include "http/TlsBaglamlari.h"
#include "http/WsAkisi.h"

namespace talvik {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using TlsAkisi = beast::ssl_stream<beast::tcp_stream>;
using namespace std::chrono_literals;

namespace {

// A request, and the idle time before it, must be whole within this. Browsers send theirs at
// once; only half-open or dripping connections ever reach it.
constexpr auto kIstekSuresi = 10s;
// No route takes a request body.
constexpr std::uint64_t kGovdeSiniri = 0;
// Connections in all; below the descriptor limit, with room for the media socket, the log,
// the settings file and the peer connections.
constexpr long kToplamBaglanti = 4096;
constexpr long kAyrilanTanimlayici = 128;
// From the first byte of a TLS record to a finished handshake; a peer that stalls there is dropped.
constexpr auto kElSikismaSuresi = 10s;
// A TLS connection starts with a handshake record, and no HTTP request starts with its type byte.
// Deciding on that byte alone lets a ClientHello come in several records, as TLS allows.
constexpr unsigned char kTlsElSikismaKaydi = 0x16;
// The first read: a browser's request or a ClientHello usually comes whole in it.
constexpr std::size_t kIlkOkuma = 4096;

}  // namespace

namespace {

using Istek = http::request<http::string_body>;

http::response<http::string_body> dosyaCevabi(const Istek& istek, const WebKaynagi& web) {
  http::response<http::string_body> cevap;
  cevap.version(istek.version());
  cevap.keep_alive(istek.keep_alive());
  const std::string_view hedef(istek.target().data(), istek.target().size());
  if (auto dosya = web.oku(hedef)) {
    cevap.result(http::status::ok);
    cevap.set(http::field::content_type, std::string(dosya->tur));
    cevap.set(http::field::cache_control, "no-cache");
    // The pages are never shown inside another site's frame (the admin panel acts on clicks).
    cevap.set("Content-Security-Policy", "frame-ancestors 'none'");
    cevap.body() = std::move(dosya->icerik);
  } else {
    cevap.result(http::status::not_found);
    cevap.set(http::field::content_type, "text/plain; charset=utf-8");
    cevap.set("X-Content-Type-Options", "nosniff");
    cevap.body() = "404 page not found\n";
  }
  cevap.prepare_payload();
  if (istek.method() == http::verb::head) cevap.body().clear();
  return cevap;
}

// An ACME http-01 challenge's token; empty for any other path.
std::string_view sinamaYolu(std::string_view hedef) {
  constexpr std::string_view kOnEk = "/.well-known/acme-challenge/";
  return hedef.starts_with(kOnEk) ? hedef.substr(kOnEk.size()) : std::string_view();
}

http::response<http::string_body> sinamaCevabi(const Istek& istek, std::string_view token, const Yonlendirici& y) {
  auto yanit = y.acmeSinamasi ? y.acmeSinamasi(token) : std::nullopt;
  http::response<http::string_body> cevap{yanit ? http::status::ok : http::status::not_found, istek.version()};
  cevap.keep_alive(istek.keep_alive());
  cevap.set(http::field::content_type, "text/plain");
  cevap.body() = yanit ? std::move(*yanit) : std::string("404 page not found\n");
  cevap.prepare_payload();
  if (istek.method() == http::verb::head) cevap.body().clear();
  return cevap;
}

http::response<http::string_body> kotuIstek(const Istek& istek) {
  http::response<http::string_body> cevap{http::status::bad_request, istek.version()};
  cevap.set(http::field::content_type, "text/plain; charset=utf-8");
  cevap.set(http::field::sec_websocket_version, "13");
  cevap.body() = "Bad Request\n";
  cevap.keep_alive(false);
  cevap.prepare_payload();
  return cevap;
}

template <class Akis>
asio::awaitable<void> wsOturumu(Akis akis, Istek istek, std::shared_ptr<const Yonlendirici> yonlendirici) {
  beast::error_code ec;
  const auto uc = beast::get_lowest_layer(akis).socket().remote_endpoint(ec);
  if (ec) co_return;
  const UzakAdres uzak(uc.address(), uc.port());
  std::optional<std::string> origin;
  if (auto o = istek.find(http::field::origin); o != istek.end()) {
    origin = std::string(o->value().data(), o->value().size());
  }
  auto ic = std::make_shared<WsAkisi<Akis>>(std::move(akis), uzak, std::move(origin));
  ic->ws.read_message_max(kMesajSiniri);
  ic->ws.set_option(websocket::stream_base::decorator([](websocket::response_type& r) {
    r.set(http::field::server, "talvik");
  }));
  ic->ws.control_callback([w = std::weak_ptr<WsAkisi<Akis>>(ic)](websocket::frame_type tur, beast::string_view) {
    if (auto i = w.lock()) i->kontrolCercevesi(tur);
  });
  beast::get_lowest_layer(ic->ws).expires_after(kYazmaSuresi);
  co_await ic->ws.async_accept(istek, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  beast::get_lowest_layer(ic->ws).expires_never();
  co_await yonlendirici->ws(std::make_shared<WsBaglanti>(ic));
}

// While a connection waits for its peer's next request it costs a descriptor only: its place may
// go to a new connection, which closes it (on the connection's strand, while it still waits).
class BostaBekleme {
 public:
  template <class Akis>
  BostaBekleme(BaglantiSiniri::Bilet& bilet, Akis& akis) : bilet_(bilet) {
    auto& soket = beast::get_lowest_layer(akis).socket();
    bilet_.bosta([bekliyor = bekliyor_, yurutucu = soket.get_executor(), s = &soket] {
      asio::post(yurutucu, [bekliyor, s] {
        beast::error_code yoksay;
        if (*bekliyor) s->close(yoksay);
      });
    });
  }
  BostaBekleme(const BostaBekleme&) = delete;
  BostaBekleme& operator=(const BostaBekleme&) = delete;
  ~BostaBekleme() { *bekliyor_ = false; }
  // The wait is over: false when the place went to another connection meanwhile.
  bool bitti() {
    *bekliyor_ = false;
    return bilet_.mesgul();
  }

 private:
  BaglantiSiniri::Bilet& bilet_;
  std::shared_ptr<bool> bekliyor_ = std::make_shared<bool>(true);
};

// 16 random bytes in base64: 22 characters, the last of which carries 2 bits, then "==".
bool wsAnahtariGecerli(const Istek& istek) {
  const auto a = istek[http::field::sec_websocket_key];
  const auto b64 = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; };
  return a.size() == 24 && std::all_of(a.begin(), a.begin() + 22, b64) &&
         std::string_view("AQgw").find(a[21]) != std::string_view::npos && a.substr(22) == "==";
}

template <class Akis>
asio::awaitable<void> httpOturumu(Akis akis, beast::flat_buffer tampon,
                                  std::shared_ptr<const Yonlendirici> yonlendirici, BaglantiSiniri::Bilet& bilet) {
  for (;;) {
    http::request_parser<http::string_body> ayristirici;
    ayristirici.body_limit(kGovdeSiniri);
    beast::error_code ec;
    beast::get_lowest_layer(akis).expires_after(kIstekSuresi);
    {
      BostaBekleme bosta(bilet, akis);
      co_await http::async_read(akis, tampon, ayristirici, asio::redirect_error(asio::use_awaitable, ec));
      if (!bosta.bitti() || ec) break;
    }
    Istek istek = ayristirici.release();
    const std::string_view hedef(istek.target().data(), istek.target().size());
    const bool wsYolu = hedef.substr(0, hedef.find('?')) == "/ws";
    if (wsYolu && websocket::is_upgrade(istek) && wsAnahtariGecerli(istek)) {
      beast::get_lowest_layer(akis).expires_never();
      co_await wsOturumu(std::move(akis), std::move(istek), yonlendirici);
      co_return;
    }
    auto cevap = wsYolu                     ? kotuIstek(istek)
                 : sinamaYolu(hedef).empty() ? dosyaCevabi(istek, yonlendirici->web)
                                             : sinamaCevabi(istek, sinamaYolu(hedef), *yonlendirici);
    const bool devam = cevap.keep_alive();
    beast::get_lowest_layer(akis).expires_after(kYazmaSuresi);
    co_await http::async_write(akis, cevap, asio::redirect_error(asio::use_awaitable, ec));
    if (ec || !devam) break;
  }
  beast::error_code yoksay;
  beast::get_lowest_layer(akis).socket().shutdown(tcp::socket::shutdown_send, yoksay);
}

// Reads the connection's first bytes into `tampon`: do they start a TLS handshake?
asio::awaitable<bool> tlsMi(beast::tcp_stream& akis, beast::flat_buffer& tampon, beast::error_code& ec) {
  const std::size_t n =
      co_await akis.async_read_some(tampon.prepare(kIlkOkuma), asio::redirect_error(asio::use_awaitable, ec));
  tampon.commit(n);
  co_return !ec && static_cast<const unsigned char*>(tampon.data().data())[0] == kTlsElSikismaKaydi;
}

// A connection whose first bytes start a TLS handshake is served over TLS, any other as it is.
// `bilet` holds the connection's place under the caps for as long as it lives.
asio::awaitable<void> baglantiOturumu(tcp::socket soket, std::shared_ptr<const TlsBaglamlari> tlsler,
                                      std::shared_ptr<const Yonlendirici> yonlendirici,
                                      BaglantiSiniri::Bilet bilet) {
  beast::tcp_stream akis(std::move(soket));
  beast::error_code ec;
  beast::flat_buffer tampon;
  // The first bytes come with the first request, under its deadline; a browser may open a
  // connection long before it has a request for it.
  akis.expires_after(kIstekSuresi);
  bool sifreli = false;
  {
    BostaBekleme bosta(bilet, akis);
    sifreli = co_await tlsMi(akis, tampon, ec);
    if (!bosta.bitti() || ec) co_return;
  }
  if (!sifreli) {
    akis.expires_never();
    co_await httpOturumu(std::move(akis), std::move(tampon), std::move(yonlendirici), bilet);
    co_return;
  }
  const auto tls = tlsler ? tlsler->sec(akis.socket().remote_endpoint(ec).address()) : nullptr;
  if (!tls || ec) co_return;
  akis.expires_after(kElSikismaSuresi);
  TlsAkisi tlsAkisi(std::move(akis), *tls);
  const size_t kullanilan = co_await tlsAkisi.async_handshake(
      asio::ssl::stream_base::server, tampon.data(), asio::redirect_error(asio::use_awaitable, ec));
  // A validator's challenge connection ends with its handshake.
  if (ec || TlsBaglamlari::sinamaBaglantisi(tlsAkisi.native_handle())) co_return;
  tampon.consume(kullanilan);
  beast::get_lowest_layer(tlsAkisi).expires_never();
  co_await httpOturumu(std::move(tlsAkisi), std::move(tampon), std::move(yonlendirici), bilet);
}

bool gecici(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory || ec == asio::error::connection_aborted ||
         ec.value() == ENFILE;
}

asio::awaitable<void> kabulDongusu(tcp::acceptor dinleyici, std::shared_ptr<const TlsBaglamlari> tls,
                                   std::shared_ptr<const Yonlendirici> yonlendirici,
                                   std::shared_ptr<BaglantiSiniri> sinir, std::function<void()> baglantiBitti,
                                   std::function<void(const std::string&)> durdu) {
  auto bekleme = 5ms;
  for (;;) {
    beast::error_code ec;
    tcp::socket soket = co_await dinleyici.async_accept(
        asio::make_strand(dinleyici.get_executor()), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      if (!gecici(ec)) {
        durdu(ec.message());
        co_return;
      }
      // Out of descriptors or memory for a moment: wait a little and go on, as servers do.
      asio::steady_timer bekle(dinleyici.get_executor(), bekleme);
      co_await bekle.async_wait(asio::use_awaitable);
      bekleme = std::min(bekleme * 2, std::chrono::milliseconds(1000));
      continue;
    }
    bekleme = 5ms;
    const auto ip = soket.remote_endpoint(ec).address();
    if (ec) continue;
    auto bilet = BaglantiSiniri::al(sinir, ip);
    if (!bilet) continue;  // the socket closes here, at once
    soket.set_option(tcp::no_delay(true), ec);
    auto yurutucu = soket.get_executor();
    asio::co_spawn(yurutucu, baglantiOturumu(std::move(soket), tls, yonlendirici, std::move(*bilet)),
                   [baglantiBitti](const std::exception_ptr&) { baglantiBitti(); });
  }
}

}  // namespace

void httpSunucuBaslat(asio::io_context& io, Soket dinleyici, std::shared_ptr<const Yonlendirici> yonlendirici,
                      std::shared_ptr<const TlsBaglamlari> tls, long tanimlayiciSiniri,
                      std::function<void()> baglantiBitti, std::function<void(const std::string&)> durdu) {
  beast::error_code ec;
  tcp::acceptor kabul(io);
  const auto protokol = dinleyici.ipv6() ? tcp::v6() : tcp::v4();
  kabul.assign(protokol, dinleyici.birak(), ec);
  if (ec) {
    durdu(ec.message());
    return;
  }
  long toplam = kToplamBaglanti;
  if (tanimlayiciSiniri > 0) toplam = std::clamp(tanimlayiciSiniri - kAyrilanTanimlayici, 16L, kToplamBaglanti);
  auto sinir = std::make_shared<BaglantiSiniri>(static_cast<int>(toplam));
  asio::co_spawn(io,
                 kabulDongusu(std::move(kabul), std::move(tls), std::move(yonlendirici), std::move(sinir),
                              std::move(baglantiBitti), std::move(durdu)),
                 asio::detached);
}

}  // namespace talvik
