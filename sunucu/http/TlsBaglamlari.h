#pragma once
// The TLS contexts of the HTTPS side: the server's self-signed certificate, and a trusted one
// (issued by a certificate authority) that can be put in place or taken away while the server runs.
// Browsers send no server name for an address, so the choice goes by the peer: peers on the local
// network (private, loopback and link-local addresses) get the self-signed certificate whose
// fingerprint the admin card shows, all others the trusted one when there is one. A connection
// keeps the context it started with.
// A certificate authority validating by tls-alpn-01 offers only ALPN "acme-tls/1" with the
// reverse name of the address as server name: while that challenge is out, such a hello gets the
// challenge certificate and that protocol, and the connection carries nothing else. Outside
// validation the rule above holds for it too.
#include <openssl/ssl.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "rtc/dtls/Certificate.h"
#include "temel/Hata.h"

namespace talvik {

struct SinamaPem {
  std::string sertifika;
  std::string anahtar;
};
// The challenge certificate for a server name; nullopt: none is being validated.
using AlpnSinamasi = std::function<std::optional<SinamaPem>(std::string_view sunucuAdi)>;

class TlsBaglamlari {
 public:
  // `kendi` nullptr: TLS connections are closed until a trusted certificate comes.
  explicit TlsBaglamlari(const rtc::Certificate* kendi);

  // The leaf first, then the chain, in PEM; the key must belong to the leaf.
  Sonuc<void> guvenilirKoy(std::string_view zincirPem, std::string_view anahtarPem);
  void guvenilirKaldir();
  // nullptr: no certificate for this peer.
  std::shared_ptr<boost::asio::ssl::context> sec(const boost::asio::ip::address& uzak) const;
  // Set once, before connections are served.
  void alpnSinamasiAyarla(AlpnSinamasi bul) { alpnSinamasi_ = std::move(bul); }
  // The handshake answered a tls-alpn-01 challenge: the connection is closed at once.
  static bool sinamaBaglantisi(SSL* ssl);

 private:
  static int merhabaGeldi(SSL* ssl, int* uyari, void* arg);
  std::shared_ptr<boost::asio::ssl::context> yeniBaglam() const;
  std::shared_ptr<boost::asio::ssl::context> kendiBaglami(const rtc::Certificate* sertifika) const;

  AlpnSinamasi alpnSinamasi_;
  const std::shared_ptr<boost::asio::ssl::context> kendi_;
  mutable std::mutex mu_;
  std::shared_ptr<boost::asio::ssl::context> guvenilir_;
};

}  // namespace talvik
