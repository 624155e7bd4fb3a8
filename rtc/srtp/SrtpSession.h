#pragma once
// One direction of SRTP/SRTCP for one connection. Works in place on the caller's buffer. RTP, the
// packet path, runs on OpenSSL; RTCP, a few packets a second, on libsrtp2.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "rtc/base/Result.h"
#include "rtc/srtp/SrtpProfile.h"

struct srtp_ctx_t_;

namespace rtc {

class RtpCrypto;

// Room that protecting may add after a packet.
inline constexpr std::size_t kSrtpMaxTrailer = 148;

class SrtpSession {
 public:
  enum class Direction { Inbound, Outbound };

  // keySalt: the master key followed by the master salt.
  static Result<std::unique_ptr<SrtpSession>> create(SrtpProfile profile, std::span<const std::uint8_t> keySalt,
                                                     Direction direction);
  SrtpSession(srtp_ctx_t_* s, std::unique_ptr<RtpCrypto> rtp);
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
  std::unique_ptr<RtpCrypto> rtp_;
};

}  // namespace rtc
