/*
 * Builds the TLS contexts, picks one for each peer, and answers ACME validation connections inside
 * the handshake itself. The client hello callback comes first: for a known challenge name it swaps
 * in the challenge certificate and marks the connection. The ALPN callback and sinamaBaglantisi
 * later go by that mark alone. The replaceable context is shared between threads under the mutex
 * and handed out as a shared_ptr, so replacing it does not disturb a connection that is using the
 * old one.
 */
#include "http/TlsBaglamlari.h"

#include <openssl/pem.h>
#include <openssl/tls1.h>

#include <boost/asio/buffer.hpp>

#include "ag/Adres.h"
#include "gunluk/Log.h"

namespace talvik {
namespace {

namespace asio = boost::asio;

constexpr std::string_view kAcmeTls = "acme-tls/1";

// Marks a connection that got the challenge certificate.
int sinamaIsareti() {
  // A function-local static is initialised once even with several threads, so setting and reading
  // the mark use the same slot.
  static const int indeks = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return indeks;
}

// Big-endian: bytes 01 02 give 258.
std::size_t ikiBayt(const unsigned char* p) { return static_cast<std::size_t>(p[0]) << 8 | p[1]; }

// A protocol list as ALPN writes it (one length byte before each name): where `ad` is in it.
std::optional<std::size_t> protokolBul(const unsigned char* p, std::size_t n, std::string_view ad) {
  for (std::size_t i = 0; i < n;) {
    const std::size_t uzunluk = p[i];
    // A name running past the end stops the search before it is read. With 2,"h2",10,"acme-tls/1"
    // (n = 14), i goes from 0 to 3, where 3 + 1 + 10 = 14 still fits, and 3 is returned: the
    // length byte's position, not the name's.
    if (i + 1 + uzunluk > n) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(p + i + 1), uzunluk) == ad) return i;
    i += 1 + uzunluk;
  }
  return std::nullopt;
}

bool acmeTlsSunuyor(SSL* ssl) {
  const unsigned char* p = nullptr;
  std::size_t n = 0;
  // The extension is still raw here: two bytes of list length, which must cover exactly the rest,
  // then the list.
  if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_application_layer_protocol_negotiation, &p, &n) != 1 || n < 2 ||
      ikiBayt(p) != n - 2) {
    return false;
  }
  return protokolBul(p + 2, n - 2, kAcmeTls).has_value();
}

// The host name in the hello's server_name extension: a list length, then type 0 and the name.
std::string sunucuAdi(SSL* ssl) {
  const unsigned char* p = nullptr;
  std::size_t n = 0;
  // The n < 5 test must come first, as the later ones read up to p[4]. For a 9-byte name n is 14,
  // the list length 12, and 5 + 9 just fits. Only the list's first entry is looked at.
  if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_server_name, &p, &n) != 1 || n < 5 || ikiBayt(p) != n - 2 ||
      p[2] != TLSEXT_NAMETYPE_host_name || 5 + ikiBayt(p + 3) > n) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(p + 5), ikiBayt(p + 3));
}

bool sinamaSertifikasiKoy(SSL* ssl, const SinamaPem& pem) {
  // The BIOs read the strings in place, so `pem` must outlive them.
  std::unique_ptr<BIO, decltype(&BIO_free)> sb(BIO_new_mem_buf(pem.sertifika.data(), static_cast<int>(pem.sertifika.size())), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> ab(BIO_new_mem_buf(pem.anahtar.data(), static_cast<int>(pem.anahtar.size())), BIO_free);
  if (!sb || !ab) return false;
  std::unique_ptr<X509, decltype(&X509_free)> x(PEM_read_bio_X509(sb.get(), nullptr, nullptr, nullptr), X509_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> k(PEM_read_bio_PrivateKey(ab.get(), nullptr, nullptr, nullptr),
                                                        EVP_PKEY_free);
  // The context's own certificates go, whatever their key type: the challenge one is all it shows.
  if (!x || !k) return false;
  SSL_certs_clear(ssl);
  // The connection takes its own references, so the local owners may free theirs. The certificate
  // goes first: the key is then checked against it, and a mismatch fails.
  return SSL_use_certificate(ssl, x.get()) == 1 && SSL_use_PrivateKey(ssl, k.get()) == 1;
}

// Only a marked connection negotiates a protocol, and only "acme-tls/1".
int alpnSec(SSL* ssl, const unsigned char** cikti, unsigned char* uzunluk, const unsigned char* gelen,
            unsigned int gelenUzunluk, void*) {
  // Ordinary clients go on without a negotiated protocol instead of being refused.
  if (SSL_get_ex_data(ssl, sinamaIsareti()) == nullptr) return SSL_TLSEXT_ERR_NOACK;
  // The answer points into the client's own list, past the length byte; nothing is copied.
  const auto yer = protokolBul(gelen, gelenUzunluk, kAcmeTls);
  if (!yer) return SSL_TLSEXT_ERR_ALERT_FATAL;
  *cikti = gelen + *yer + 1;
  *uzunluk = static_cast<unsigned char>(kAcmeTls.size());
  return SSL_TLSEXT_ERR_OK;
}

}  // namespace

int TlsBaglamlari::merhabaGeldi(SSL* ssl, int* /*uyari*/, void* arg) {
  const auto& bul = static_cast<const TlsBaglamlari*>(arg)->alpnSinamasi_;
  if (!bul || !acmeTlsSunuyor(ssl)) return SSL_CLIENT_HELLO_SUCCESS;
  const std::string ad = sunucuAdi(ssl);
  const auto pem = ad.empty() ? std::nullopt : bul(ad);
  // With no name or an unknown one, the handshake goes on unmarked, with the context's own
  // certificate.
  if (!pem) return SSL_CLIENT_HELLO_SUCCESS;
  if (!sinamaSertifikasiKoy(ssl, *pem)) {
    logYaz("Sınama sertifikası TLS'e yüklenemedi");
    return SSL_CLIENT_HELLO_ERROR;
  }
  // Only being non-null matters; `ssl` is just a handy pointer, and the slot owns nothing. Set
  // after the certificate is in place, so a marked connection always has it.
  SSL_set_ex_data(ssl, sinamaIsareti(), ssl);
  return SSL_CLIENT_HELLO_SUCCESS;
}

bool TlsBaglamlari::sinamaBaglantisi(SSL* ssl) { return SSL_get_ex_data(ssl, sinamaIsareti()) != nullptr; }

// TLS 1.2 and 1.3 only.
std::shared_ptr<asio::ssl::context> TlsBaglamlari::yeniBaglam() const {
  auto baglam = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  SSL_CTX* ctx = baglam->native_handle();
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 || SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1) {
    return nullptr;
  }
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // An idle connection (most WebSocket sessions, most of the time) holds no record buffers.
  SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  // Connections keep `this` alive (they hold the contexts' owner) for as long as they handshake.
  SSL_CTX_set_client_hello_cb(ctx, &TlsBaglamlari::merhabaGeldi, const_cast<TlsBaglamlari*>(this));
  SSL_CTX_set_alpn_select_cb(ctx, alpnSec, nullptr);
  return baglam;
}

// Null without a certificate or on failure; sec() may then return null too, and the caller must
// check for it.
std::shared_ptr<asio::ssl::context> TlsBaglamlari::kendiBaglami(const rtc::Certificate* sertifika) const {
  if (sertifika == nullptr) return nullptr;
  auto baglam = yeniBaglam();
  if (!baglam || SSL_CTX_use_certificate(baglam->native_handle(), sertifika->x509()) != 1 ||
      SSL_CTX_use_PrivateKey(baglam->native_handle(), sertifika->key()) != 1) {
    logYaz("HTTPS kapalı: TLS ayarlanamadı");
    return nullptr;
  }
  return baglam;
}

TlsBaglamlari::TlsBaglamlari(const rtc::Certificate* kendi) : kendi_(kendiBaglami(kendi)) {}

// The new context is completed and its key checked before the lock is taken, so a bad pair leaves
// the current one in use and handshakes never wait for PEM parsing.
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
  // These peers get the constructor's context even while a trusted one is set; it is read without
  // the lock, which guards guvenilir_ only.
  if (ozelIP(uzak.to_string())) return kendi_;
  std::lock_guard kilit(mu_);
  // The copy is made under the lock, so guvenilirKaldir() cannot free the context between the test
  // and the return.
  return guvenilir_ ? guvenilir_ : kendi_;
}

}  // namespace talvik
