#pragma once
// The TLS contexts of the HTTPS side: the server's self-signed certificate, and a trusted one
// (issued by a certificate authority) that can be put in place or taken away while the server runs.
// Browsers send no server name for an address, so the choice goes by the peer: peers on the local
// network (private, loopback and link-local addresses) get the self-signed certificate whose
// fingerprint the admin card shows, all others the trusted one when there is one. A connection
// keeps the context it started with.
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <mutex>
#include <string_view>

#include "rtc/dtls/Certificate.h"
#include "temel/Hata.h"

namespace talvik {

class TlsBaglamlari {
 public:
  // `kendi` nullptr: TLS connections are closed until a trusted certificate comes.
  explicit TlsBaglamlari(const rtc::Certificate* kendi);

  // The leaf first, then the chain, in PEM; the key must belong to the leaf.
  Sonuc<void> guvenilirKoy(std::string_view zincirPem, std::string_view anahtarPem);
  void guvenilirKaldir();
  // nullptr: no certificate for this peer.
  std::shared_ptr<boost::asio::ssl::context> sec(const boost::asio::ip::address& uzak) const;

 private:
  const std::shared_ptr<boost::asio::ssl::context> kendi_;
  mutable std::mutex mu_;
  std::shared_ptr<boost::asio::ssl::context> guvenilir_;
};

}  // namespace talvik
