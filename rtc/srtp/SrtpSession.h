#pragma once
// One direction of SRTP/SRTCP for one connection. Works in place on the caller's buffer. libsrtp2
// does RTCP and AEAD_AES_128_GCM; RTP with AES_CM_128_HMAC_SHA1_80 runs on OpenSSL, which is faster.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "rtc/Result.h"

struct srtp_ctx_t_;

namespace rtc {

class AesCmRtpCrypto;

enum class SrtpProfile { AeadAes128Gcm, Aes128CmHmacSha1_80 };

std::size_t srtpKeyLength(SrtpProfile p);
std::size_t srtpSaltLength(SrtpProfile p);
// Room that protecting may add after a packet.
inline constexpr std::size_t kSrtpMaxTrailer = 148;

class SrtpSession {
 public:
  enum class Direction { Inbound, Outbound };

  // keySalt: the master key followed by the master salt.
  static Result<std::unique_ptr<SrtpSession>> create(SrtpProfile profile, std::span<const std::uint8_t> keySalt,
                                                     Direction direction);
  SrtpSession(srtp_ctx_t_* s, std::unique_ptr<AesCmRtpCrypto> rtp);
  ~SrtpSession();
  SrtpSession(const SrtpSession&) = delete;
  SrtpSession& operator=(const SrtpSession&) = delete;

  // Each returns false on failure; `length` is updated. Protect needs `kSrtpMaxTrailer` spare bytes.
  bool protectRtp(std::uint8_t* data, std::size_t& length, std::size_t capacity);
  bool protectRtcp(std::uint8_t* data, std::size_t& length, std::size_t capacity);
  bool unprotectRtp(std::uint8_t* data, std::size_t& length);
  bool unprotectRtcp(std::uint8_t* data, std::size_t& length);

 private:
  srtp_ctx_t_* session_;
  std::unique_ptr<AesCmRtpCrypto> rtp_;  // null: libsrtp2 does RTP too
};

}  // namespace rtc
