#pragma once
// DTLS for DTLS-SRTP key agreement over memory buffers: datagrams in, datagrams out through a
// send function, retransmission on the caller's timer. Runs on the media thread only.
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rtc/base/Result.h"
#include "rtc/dtls/Certificate.h"
#include "rtc/srtp/SrtpSession.h"

namespace rtc {

struct SrtpKeyMaterial {
  SrtpProfile profile = SrtpProfile::AeadAes128Gcm;
  std::vector<std::uint8_t> localKeySalt;   // protects what we send
  std::vector<std::uint8_t> remoteKeySalt;  // unprotects what we receive
};

class DtlsTransport {
 public:
  enum class Role { Server, Client };
  enum class State { Handshaking, Connected, Closed, Failed };
  using SendFunction = std::function<void(std::span<const std::uint8_t>)>;

  static Result<std::unique_ptr<DtlsTransport>> create(std::shared_ptr<const Certificate> cert, Role role,
                                                       SendFunction send);
  ~DtlsTransport();
  DtlsTransport(const DtlsTransport&) = delete;
  DtlsTransport& operator=(const DtlsTransport&) = delete;

  Role role() const { return role_; }
  State state() const { return state_; }
  const std::string& failure() const { return failure_; }

  // A client sends its first flight here; a server waits for one.
  void start();
  void handleDatagram(std::span<const std::uint8_t> data);
  // When the retransmission timer should fire next (relative), if it runs.
  std::optional<std::chrono::milliseconds> nextTimeout() const;
  void handleTimeout();

  // After Connected: the SRTP keys, and whether the peer's certificate has this digest.
  Result<SrtpKeyMaterial> exportSrtpKeys() const;
  bool peerCertificateMatches(std::string_view hashName, const std::vector<std::uint8_t>& digest) const;

  // Called by the write BIO for every datagram OpenSSL produces.
  void emit(std::span<const std::uint8_t> data) { send_(data); }

  explicit DtlsTransport(Role role, SendFunction send) : role_(role), send_(std::move(send)) {}

 private:
  void step();

  Role role_;
  SendFunction send_;
  std::shared_ptr<const Certificate> cert_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  BIO* readBio_ = nullptr;  // owned by ssl_
  State state_ = State::Handshaking;
  std::string failure_;
};

}  // namespace rtc
