/*
 * Runs a DTLS handshake through OpenSSL without giving it a socket. Received datagrams are put
 * into a memory BIO by handleDatagram, and step then drives the handshake or, once connected,
 * reads alerts. Whatever OpenSSL writes in reply leaves through a custom write BIO that calls
 * emit, and so the send function, before the OpenSSL call returns. The caller runs create, then
 * start, and keeps serving nextTimeout and handleTimeout while state_ is Handshaking. Keys can be
 * exported only in Connected, and the peer's certificate has to be compared separately with
 * peerCertificateMatches, because the handshake accepts any certificate.
 */
#include "rtc/dtls/DtlsTransport.h"

#include <openssl/err.h>
#include <openssl/srtp.h>

namespace rtc {
namespace {

constexpr long kMtu = 1200;
// In order of preference. exportSrtpKeys maps exactly these two, so a profile added here needs a
// branch there too.
constexpr char kSrtpProfiles[] = "SRTP_AEAD_AES_128_GCM:SRTP_AES128_CM_SHA1_80";

// A write BIO that hands every datagram to its transport as it is produced, so that record
// boundaries survive (a memory BIO would glue a flight into one oversized datagram).
int bioWrite(BIO* b, const char* data, int len) {
  static_cast<DtlsTransport*>(BIO_get_data(b))->emit({reinterpret_cast<const std::uint8_t*>(data),
                                                      static_cast<std::size_t>(len)});
  // The whole length is reported as written because the send function returns no result; a
  // handshake datagram lost on the way is recovered by the retransmission timer.
  return len;
}

long bioCtrl(BIO*, int cmd, long, void*) {
  switch (cmd) {
    // OpenSSL flushes after each flight and takes a result of 0 or less as a stalled write, so the
    // handshake would not move on without this 1.
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_DGRAM_QUERY_MTU: return kMtu;
    default: return 0;
  }
}

int bioCreate(BIO* b) {
  // BIO_write refuses a BIO that is not marked initialised. The transport pointer is attached
  // later, in create.
  BIO_set_init(b, 1);
  return 1;
}

BIO_METHOD* writeMethod() {
  // Built once, on first use, and shared by all transports for the life of the process; each BIO
  // differs only in its data pointer.
  static BIO_METHOD* m = [] {
    BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "rtc-dtls-write");
    BIO_meth_set_write(method, bioWrite);
    BIO_meth_set_ctrl(method, bioCtrl);
    BIO_meth_set_create(method, bioCreate);
    return method;
  }();
  return m;
}

std::string lastSslError() {
  char text[256] = "bilinmeyen hata";
  if (unsigned long e = ERR_get_error(); e != 0) ERR_error_string_n(e, text, sizeof text);
  // Drops the remaining entries too: SSL_get_error looks at this thread's error queue, so a
  // leftover would distort the next result.
  ERR_clear_error();
  return text;
}

}  // namespace

// Each early error return destroys t, and the destructor frees whatever was set up by then, as the
// OpenSSL free functions accept null.
Result<std::unique_ptr<DtlsTransport>> DtlsTransport::create(std::shared_ptr<const Certificate> cert, Role role,
                                                             SendFunction send) {
  auto t = std::make_unique<DtlsTransport>(role, std::move(send));
  t->cert_ = std::move(cert);
  t->ctx_ = SSL_CTX_new(DTLS_method());
  if (t->ctx_ == nullptr) return makeError(ErrorCode::Internal, "DTLS bağlamı kurulamadı: " + lastSslError());
  SSL_CTX_set_min_proto_version(t->ctx_, DTLS1_2_VERSION);
  // Browsers use self-signed certificates; the peer is checked against the SDP fingerprint instead.
  SSL_CTX_set_verify(t->ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, [](int, X509_STORE_CTX*) { return 1; });
  // The SRTP call returns 0 on success, unlike the two before it, which return 1.
  if (SSL_CTX_use_certificate(t->ctx_, t->cert_->x509()) != 1 || SSL_CTX_use_PrivateKey(t->ctx_, t->cert_->key()) != 1 ||
      SSL_CTX_set_tlsext_use_srtp(t->ctx_, kSrtpProfiles) != 0)
    return makeError(ErrorCode::Internal, "DTLS ayarlanamadı: " + lastSslError());
  t->ssl_ = SSL_new(t->ctx_);
  if (t->ssl_ == nullptr) return makeError(ErrorCode::Internal, "DTLS oturumu kurulamadı: " + lastSslError());
  t->readBio_ = BIO_new(BIO_s_mem());
  BIO* writeBio = BIO_new(writeMethod());
  if (t->readBio_ == nullptr || writeBio == nullptr) {
    // Until SSL_set_bio runs, nobody else owns the two BIOs, so they are freed by hand here;
    // afterwards SSL_free releases them.
    BIO_free(t->readBio_);
    BIO_free(writeBio);
    t->readBio_ = nullptr;
    return makeError(ErrorCode::Internal, "DTLS tamponu kurulamadı");
  }
  // An empty buffer must read as "try again later"; as end of file it would end the handshake
  // while the next datagram is still on its way.
  BIO_set_mem_eof_return(t->readBio_, -1);
  // The raw pointer stays good when the unique_ptr is returned, since the object itself does not
  // move.
  BIO_set_data(writeBio, t.get());
  SSL_set_bio(t->ssl_, t->readBio_, writeBio);
  // Makes OpenSSL use the sizes set below instead of asking the BIO, so larger handshake messages
  // are split to fit 1200 bytes.
  SSL_set_options(t->ssl_, SSL_OP_NO_QUERY_MTU);
  SSL_set_mtu(t->ssl_, kMtu);
  DTLS_set_link_mtu(t->ssl_, kMtu);
  if (role == Role::Server) SSL_set_accept_state(t->ssl_);
  else SSL_set_connect_state(t->ssl_);
  return t;
}

DtlsTransport::~DtlsTransport() {
  SSL_free(ssl_);
  SSL_CTX_free(ctx_);
}

void DtlsTransport::start() {
  if (role_ == Role::Client) step();
}

void DtlsTransport::handleDatagram(std::span<const std::uint8_t> data) {
  if (state_ == State::Closed || state_ == State::Failed) return;
  BIO_write(readBio_, data.data(), static_cast<int>(data.size()));
  step();
}

void DtlsTransport::step() {
  if (state_ == State::Handshaking) {
    const int r = SSL_do_handshake(ssl_);
    if (r == 1) {
      state_ = State::Connected;
    } else {
      const int err = SSL_get_error(ssl_, r);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
        state_ = State::Failed;
        failure_ = "DTLS el sıkışması başarısız: " + lastSslError();
      }
      // An unfinished handshake is the normal case: the flight is out, and the next datagram or
      // timeout continues it.
      return;
    }
  }
  // After the handshake only alerts arrive here (we carry no application data).
  std::uint8_t sink[256];
  // Also entered right after the handshake completes, so records that came in the same datagram
  // are handled at once.
  while (state_ == State::Connected) {
    const int r = SSL_read(ssl_, sink, sizeof sink);
    if (r > 0) continue;
    const int err = SSL_get_error(ssl_, r);
    // ZERO_RETURN means the peer sent close_notify. WANT_READ only means that the input is used
    // up.
    if (err == SSL_ERROR_ZERO_RETURN) state_ = State::Closed;
    else if (err != SSL_ERROR_WANT_READ) ERR_clear_error();
    break;
  }
  BIO_reset(readBio_);
}

std::optional<std::chrono::milliseconds> DtlsTransport::nextTimeout() const {
  timeval tv{};
  if (state_ != State::Handshaking || DTLSv1_get_timeout(ssl_, &tv) != 1) return std::nullopt;
  // For example, 1 s and 250000 µs give 1250 ms.
  return std::chrono::milliseconds(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

void DtlsTransport::handleTimeout() {
  // Returns 0 when the timer has not expired yet, so an early call does no harm; when it has, the
  // last flight is sent again through the write BIO.
  if (state_ == State::Handshaking && DTLSv1_handle_timeout(ssl_) < 0) {
    state_ = State::Failed;
    failure_ = "DTLS zaman aşımı";
  }
}

Result<SrtpKeyMaterial> DtlsTransport::exportSrtpKeys() const {
  const SRTP_PROTECTION_PROFILE* p = SSL_get_selected_srtp_profile(ssl_);
  if (state_ != State::Connected || p == nullptr) return makeError(ErrorCode::InvalidState, "SRTP profili seçilmedi");
  SrtpKeyMaterial m;
  if (p->id == SRTP_AEAD_AES_128_GCM) m.profile = SrtpProfile::AeadAes128Gcm;
  else if (p->id == SRTP_AES128_CM_SHA1_80) m.profile = SrtpProfile::Aes128CmHmacSha1_80;
  else return makeError(ErrorCode::InvalidState, "desteklenmeyen SRTP profili");
  const std::size_t keyLen = srtpKeyLength(m.profile), saltLen = srtpSaltLength(m.profile);
  std::vector<std::uint8_t> material(2 * (keyLen + saltLen));
  static constexpr char kLabel[] = "EXTRACTOR-dtls_srtp";
  // The label goes in without its terminating zero, and no context is used. Both sides must do the
  // same to derive equal bytes.
  if (SSL_export_keying_material(ssl_, material.data(), material.size(), kLabel, sizeof kLabel - 1, nullptr, 0, 0) != 1)
    return makeError(ErrorCode::Internal, "SRTP anahtarları çıkarılamadı");
  // Layout: client key, server key, client salt, server salt.
  auto keySalt = [&](bool client) {
    std::vector<std::uint8_t> v(material.begin() + (client ? 0 : keyLen), material.begin() + (client ? keyLen : 2 * keyLen));
    const auto salt = material.begin() + 2 * keyLen + (client ? 0 : saltLen);
    v.insert(v.end(), salt, salt + saltLen);
    return v;
  };
  const bool weAreClient = role_ == Role::Client;
  m.localKeySalt = keySalt(weAreClient);
  m.remoteKeySalt = keySalt(!weAreClient);
  return m;
}

bool DtlsTransport::peerCertificateMatches(std::string_view hashName, const std::vector<std::uint8_t>& digest) const {
  // This call adds a reference, which X509_free below gives back.
  X509* peer = SSL_get1_peer_certificate(ssl_);
  if (peer == nullptr) return false;
  const auto actual = certificateDigest(peer, hashName);
  X509_free(peer);
  // An unknown hash name gives no digest and counts as a mismatch.
  return actual && *actual == digest;
}

}  // namespace rtc
