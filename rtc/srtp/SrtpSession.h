#pragma once
// One direction of SRTP/SRTCP for one connection. Works in place on the caller's buffer. RTP, the
// packet path, runs on OpenSSL; RTCP, a few packets a second, on libsrtp2.
#include <array>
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
  // An incoming SSRC's stream is gone: what its RTP kept goes too.
  void forgetRtpStream(std::uint32_t ssrc);

 private:
  // libsrtp keeps a stream for every SRTCP sender it accepts. A peer reports from one or two
  // SSRCs; past this many the longest unused one is dropped, so invented SSRCs keep no memory.
  static constexpr std::size_t kRtcpSenders = 4;
  struct RtcpSender {
    std::uint32_t wireSsrc;  // as in the packet (network order), as libsrtp takes it
    std::uint64_t lastUse;
  };
  void noteRtcpSender(std::uint32_t wireSsrc);

  srtp_ctx_t_* session_;
  std::unique_ptr<RtpCrypto> rtp_;
  std::array<RtcpSender, kRtcpSenders> rtcpSenders_{};
  std::size_t rtcpSenderCount_ = 0;
  std::uint64_t rtcpUses_ = 0;
};

}  // namespace rtc
