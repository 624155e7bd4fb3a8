#include "http/TlsBaglamlari.h"

#include <boost/asio/buffer.hpp>

#include "ag/Adres.h"
#include "gunluk/Log.h"

namespace talvik {
namespace {

namespace asio = boost::asio;

// TLS 1.2 and 1.3 only.
std::shared_ptr<asio::ssl::context> yeniBaglam() {
  auto baglam = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  SSL_CTX* ctx = baglam->native_handle();
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 || SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1) {
    return nullptr;
  }
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // An idle connection (most WebSocket sessions, most of the time) holds no record buffers.
  SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  return baglam;
}

std::shared_ptr<asio::ssl::context> kendiBaglami(const rtc::Certificate* sertifika) {
  if (sertifika == nullptr) return nullptr;
  auto baglam = yeniBaglam();
  if (!baglam || SSL_CTX_use_certificate(baglam->native_handle(), sertifika->x509()) != 1 ||
      SSL_CTX_use_PrivateKey(baglam->native_handle(), sertifika->key()) != 1) {
    logYaz("HTTPS kapalı: TLS ayarlanamadı");
    return nullptr;
  }
  return baglam;
}

}  // namespace

TlsBaglamlari::TlsBaglamlari(const rtc::Certificate* kendi) : kendi_(kendiBaglami(kendi)) {}

Sonuc<void> TlsBaglamlari::guvenilirKoy(std::string_view zincirPem, std::string_view anahtarPem) {
  auto baglam = yeniBaglam();
  if (!baglam) return hata("TLS ayarlanamadı");
  boost::system::error_code ec;
  baglam->use_certificate_chain(asio::buffer(zincirPem.data(), zincirPem.size()), ec);
  if (!ec) baglam->use_private_key(asio::buffer(anahtarPem.data(), anahtarPem.size()), asio::ssl::context::pem, ec);
  if (ec || SSL_CTX_check_private_key(baglam->native_handle()) != 1) return hata("sertifika TLS'e yüklenemedi");
  std::lock_guard kilit(mu_);
  guvenilir_ = std::move(baglam);
  return {};
}

void TlsBaglamlari::guvenilirKaldir() {
  std::lock_guard kilit(mu_);
  guvenilir_.reset();
}

std::shared_ptr<asio::ssl::context> TlsBaglamlari::sec(const asio::ip::address& uzak) const {
  if (ozelIP(uzak.to_string())) return kendi_;
  std::lock_guard kilit(mu_);
  return guvenilir_ ? guvenilir_ : kendi_;
}

}  // namespace talvik
