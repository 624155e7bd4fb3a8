/*
 * Performs one HTTPS exchange and blocks the caller on a private event loop until it ends. The URL
 * is split, a new TLS context is filled with root certificates, and a coroutine then resolves,
 * connects, shakes hands, writes and reads in that order. Network failures come back as error
 * values, while an HTTP error status is an ordinary answer that the caller must judge. One
 * deadline covers the exchange from name resolution to the last byte of the body.
 */
#include "acme/HttpsIstemci.h"

#include <openssl/x509v3.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>

#include "platform/SistemKokleri.h"

namespace talvik {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Directory, order and certificate documents are a few kilobytes.
constexpr std::uint64_t kGovdeSiniri = 1 << 20;

// The host is kept without the brackets of an IPv6 address, as the resolver and the certificate
// check need it.
struct Url {
  std::string host;
  std::string port;
  std::string yol;
};

// After the scheme, "[::1]:8443/dir" gives host ::1, port 8443 and path /dir. Without a port it is
// 443, and without a slash the path is "/". Another scheme, an unclosed bracket, or an empty host
// or port gives nothing. The port is not checked to be a number.
std::optional<Url> urlCoz(std::string_view url) {
  constexpr std::string_view kOnEk = "https://";
  if (!url.starts_with(kOnEk)) return std::nullopt;
  url.remove_prefix(kOnEk.size());
  const auto egik = url.find('/');
  std::string_view yetki = url.substr(0, egik);
  Url u{"", "443", egik == std::string_view::npos ? "/" : std::string(url.substr(egik))};
  if (yetki.starts_with('[')) {
    const auto kapanis = yetki.find(']');
    if (kapanis == std::string_view::npos) return std::nullopt;
    u.host = yetki.substr(1, kapanis - 1);
    if (yetki.size() > kapanis + 1) {
      // After the closing bracket nothing but a colon and a port may follow.
      if (yetki[kapanis + 1] != ':') return std::nullopt;
      u.port = yetki.substr(kapanis + 2);
    }
  } else if (const auto iki = yetki.find(':'); iki != std::string_view::npos) {
    u.host = yetki.substr(0, iki);
    u.port = yetki.substr(iki + 1);
  } else {
    u.host = yetki;
  }
  if (u.host.empty() || u.port.empty()) return std::nullopt;
  return u;
}

// Certificate check failures in the handshake also come through here, so they carry the same kind
// as a lost connection.
AcmeHata agHatasi(const std::string& ne, const beast::error_code& ec) {
  return acmeHata(AcmeHataTuru::Ag, ne + ": " + ec.message());
}

// The certificate must name the host (an address or a name) of the URL.
bool adiDenetle(SSL* ssl, const std::string& host) {
  // The parameters belong to `ssl` and are not freed here.
  X509_VERIFY_PARAM* p = SSL_get0_param(ssl);
  beast::error_code ec;
  asio::ip::make_address(host, ec);
  // An address is matched against the certificate's IP entries, and no server name is sent because
  // SNI carries DNS names alone. A name needs both calls: one to send it, one to have it checked.
  if (!ec) return X509_VERIFY_PARAM_set1_ip_asc(p, host.c_str()) == 1;
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && X509_VERIFY_PARAM_set1_host(p, host.c_str(), 0) == 1;
}

// The context and the request are held by reference and must outlive the coroutine; httpsIste()
// keeps both until its loop has ended.
asio::awaitable<AcmeSonuc<HttpsCevap>> iste(asio::ssl::context& tls, Url u, const HttpsIstek& istek,
                                            std::chrono::steady_clock::time_point son) {
  auto yurutucu = co_await asio::this_coro::executor;
  beast::error_code ec;
  tcp::resolver cozucu(yurutucu);
  const auto adresler = co_await cozucu.async_resolve(u.host, u.port, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return agHatasi(u.host + " bulunamadı", ec);
  beast::ssl_stream<beast::tcp_stream> akis(yurutucu, tls);
  // This must come before the handshake, because peer verification alone checks the chain and not
  // whose certificate it is.
  if (!adiDenetle(akis.native_handle(), u.host)) co_return acmeHata(AcmeHataTuru::Bozuk, "TLS ayarlanamadı");
  // The deadline is set once and not renewed, so connecting, the handshake, writing and reading
  // share the same time.
  beast::get_lowest_layer(akis).expires_at(son);
  co_await beast::get_lowest_layer(akis).async_connect(adresler, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return agHatasi(u.host + " adresine bağlanılamadı", ec);
  co_await akis.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return agHatasi(u.host + " ile TLS kurulamadı", ec);

  http::request<http::string_body> ist{http::string_to_verb(istek.yontem), u.yol, 11};
  // The authority builds its URLs from this, so a port other than 443 goes with it.
  const std::string host = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
  ist.set(http::field::host, u.port == "443" ? host : host + ":" + u.port);
  ist.set(http::field::user_agent, "talvik");
  if (!istek.kabul.empty()) ist.set(http::field::accept, istek.kabul);
  if (!istek.icerikTuru.empty()) ist.set(http::field::content_type, istek.icerikTuru);
  ist.body() = istek.govde;
  // Sets Content-Length from the body, so the body must be filled in first.
  ist.prepare_payload();
  co_await http::async_write(akis, ist, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return agHatasi("istek gönderilemedi", ec);
  beast::flat_buffer tampon;
  http::response_parser<http::string_body> ayristirici;
  ayristirici.body_limit(kGovdeSiniri);
  // A HEAD answer may announce a length but has no body; without this the parser would wait for
  // one.
  if (istek.yontem == "HEAD") ayristirici.skip(true);
  co_await http::async_read(akis, tampon, ayristirici, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return agHatasi("cevap okunamadı", ec);
  const auto& c = ayristirici.get();
  HttpsCevap cevap;
  cevap.durum = static_cast<int>(c.result_int());
  cevap.govde = c.body();
  cevap.icerikTuru = std::string(c[http::field::content_type]);
  cevap.konum = std::string(c[http::field::location]);
  // A header that is absent gives an empty string, here and in the neighbouring fields.
  cevap.nonce = std::string(c["Replay-Nonce"]);
  cevap.tekrarSonra = std::string(c[http::field::retry_after]);
  // The connection is not reused; a clean TLS close is not waited for.
  beast::get_lowest_layer(akis).close();
  co_return cevap;
}

}  // namespace

AcmeSonuc<HttpsCevap> httpsIste(const HttpsIstek& istek, const std::string& ekKokDosyasi,
                                std::chrono::steady_clock::duration sure) {
  const auto u = urlCoz(istek.url);
  if (!u) return acmeHata(AcmeHataTuru::Bozuk, "geçersiz adres: " + istek.url);
  asio::ssl::context tls(asio::ssl::context::tls_client);
  beast::error_code ec;
  // Failing to load the system's roots is fatal only when no extra file is given; otherwise the
  // extra file can serve alone.
  if (auto k = sistemKokleriniYukle(SSL_CTX_get_cert_store(tls.native_handle())); !k && ekKokDosyasi.empty()) {
    return acmeHata(AcmeHataTuru::Bozuk, k.hata().mesaj);
  }
  if (!ekKokDosyasi.empty()) {
    tls.load_verify_file(ekKokDosyasi, ec);
    if (ec) return acmeHata(AcmeHataTuru::Bozuk, "kök sertifika dosyası okunamadı: " + ekKokDosyasi);
  }
  tls.set_verify_mode(asio::ssl::verify_peer);
  SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);

  // Declared after the TLS context, so it is destroyed first, together with a coroutine still
  // suspended that refers to the context.
  asio::io_context io;
  std::optional<AcmeSonuc<HttpsCevap>> sonuc;
  const auto son = std::chrono::steady_clock::now() + sure;
  // The loop gets one second more than the stream: with a limit of 30 s the stream gives up at 30
  // and can still report its own error before the loop stops at 31.
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { sonuc = co_await iste(tls, *u, istek, son); }, asio::detached);
  // Name resolution does not stop at the stream's deadline; the run does.
  io.run_until(son + std::chrono::seconds(1));
  // Still empty means that the coroutine had not finished when the loop stopped, for instance in a
  // slow name lookup.
  if (!sonuc) return acmeHata(AcmeHataTuru::Ag, "süre doldu: " + istek.url);
  return std::move(*sonuc);
}

}  // namespace talvik
