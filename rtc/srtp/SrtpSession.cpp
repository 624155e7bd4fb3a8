/*
 * Protects and unprotects one direction of a connection's packets, with RTP going to RtpCrypto and
 * RTCP to a libsrtp2 session. Both are set up from the same key and salt in create, which also
 * starts the library. RTCP that unprotects successfully is booked per sender, so that libsrtp2's
 * streams can be dropped again.
 */
#include "rtc/srtp/SrtpSession.h"

#include <srtp2/srtp.h>

#include <cstring>
#include <mutex>
#include <string>

#include "rtc/srtp/RtpCrypto.h"
#include "rtc/srtp/SrtpPolicy.h"

namespace rtc {
namespace {

bool initLibrary() {
  // call_once lets threads create sessions at the same time; a failed start is remembered and not
  // tried again.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = srtp_init() == srtp_err_status_ok; });
  return ok;
}

template <class F>
bool run(F&& f, std::uint8_t* data, std::size_t& length) {
  // libsrtp2 counts in int, so the length goes through a copy, and the caller's value stays as it
  // was on failure.
  int len = static_cast<int>(length);
  if (f(data, &len) != srtp_err_status_ok) return false;
  length = static_cast<std::size_t>(len);
  return true;
}

}  // namespace

srtp_policy_t srtpPolicy(SrtpProfile profile, std::span<const std::uint8_t> keySalt, bool inbound) {
  srtp_policy_t policy{};
  if (profile == SrtpProfile::AeadAes128Gcm) {
    srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy.rtp);
    srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy.rtcp);
  } else {
    srtp_crypto_policy_set_rtp_default(&policy.rtp);
    srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
  }
  policy.ssrc.type = inbound ? ssrc_any_inbound : ssrc_any_outbound;
  // The policy's key field is not const, hence the cast.
  policy.key = const_cast<std::uint8_t*>(keySalt.data());
  policy.window_size = 1024;
  policy.allow_repeat_tx = 1;
  return policy;
}

Result<std::unique_ptr<SrtpSession>> SrtpSession::create(SrtpProfile profile, std::span<const std::uint8_t> keySalt,
                                                         Direction direction) {
  if (!initLibrary()) return makeError(ErrorCode::Internal, "SRTP kitaplığı başlatılamadı");
  if (keySalt.size() != srtpKeyLength(profile) + srtpSaltLength(profile))
    return makeError(ErrorCode::InvalidArgument, "SRTP anahtar uzunluğu yanlış");
  srtp_policy_t policy = srtpPolicy(profile, keySalt, direction == Direction::Inbound);
  auto rtp = RtpCrypto::create(profile, keySalt);
  if (!rtp) return rtp.hata();
  srtp_t s = nullptr;
  if (const auto st = srtp_create(&s, &policy); st != srtp_err_status_ok)
    return makeError(ErrorCode::Internal, "SRTP oturumu kurulamadı: " + std::to_string(static_cast<int>(st)));
  return std::make_unique<SrtpSession>(s, std::move(*rtp));
}

SrtpSession::SrtpSession(srtp_ctx_t_* s, std::unique_ptr<RtpCrypto> rtp) : session_(s), rtp_(std::move(rtp)) {}

SrtpSession::~SrtpSession() { srtp_dealloc(session_); }

// Asks for the full 148 spare bytes, though RtpCrypto adds 10 or 16, so both protect calls share
// one rule for callers.
bool SrtpSession::protectRtp(std::uint8_t* data, std::size_t& length, std::size_t capacity) {
  if (length + kSrtpMaxTrailer > capacity) return false;
  return rtp_->protect(data, length, capacity);
}

bool SrtpSession::protectRtcp(std::uint8_t* data, std::size_t& length, std::size_t capacity) {
  if (length + kSrtpMaxTrailer > capacity) return false;
  return run([&](void* d, int* l) { return srtp_protect_rtcp(session_, d, l); }, data, length);
}

bool SrtpSession::unprotectRtp(std::uint8_t* data, std::size_t& length) {
  return rtp_->unprotect(data, length);
}

bool SrtpSession::unprotectRtcp(std::uint8_t* data, std::size_t& length) {
  // The sender's SSRC is in bytes 4 to 7, so shorter input cannot be read.
  if (length < 8) return false;
  std::uint32_t wireSsrc = 0;
  std::memcpy(&wireSsrc, data + 4, sizeof wireSsrc);
  if (!run([&](void* d, int* l) { return srtp_unprotect_rtcp(session_, d, l); }, data, length)) return false;
  noteRtcpSender(wireSsrc);
  return true;
}

void SrtpSession::noteRtcpSender(std::uint32_t wireSsrc) {
  // A running count serves as the clock. With four senders last used at 1, 2, 3 and 4, a fifth
  // arrives at 5 and replaces the one at 1.
  ++rtcpUses_;
  RtcpSender* oldest = nullptr;
  for (std::size_t i = 0; i < rtcpSenderCount_; ++i) {
    RtcpSender& s = rtcpSenders_[i];
    if (s.wireSsrc == wireSsrc) {
      s.lastUse = rtcpUses_;
      return;
    }
    if (!oldest || s.lastUse < oldest->lastUse) oldest = &s;
  }
  if (rtcpSenderCount_ < kRtcpSenders) {
    rtcpSenders_[rtcpSenderCount_++] = {wireSsrc, rtcpUses_};
    return;
  }
  srtp_remove_stream(session_, oldest->wireSsrc);
  *oldest = {wireSsrc, rtcpUses_};
}

// Here the SSRC is in host order, as RtpCrypto reads it, unlike the RTCP table.
void SrtpSession::forgetRtpStream(std::uint32_t ssrc) { rtp_->forget(ssrc); }

}  // namespace rtc
