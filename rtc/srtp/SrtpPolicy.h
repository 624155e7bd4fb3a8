#pragma once
// The libsrtp2 policy of our sessions, shared with the tests that compare against libsrtp2.
#include <srtp2/srtp.h>

#include <cstdint>
#include <span>

#include "rtc/srtp/SrtpProfile.h"

namespace rtc {

// One profile for RTP and RTCP, any SSRC of one direction, a 1024-packet replay window,
// retransmissions allowed. The policy points into keySalt, which must outlive its use.
srtp_policy_t srtpPolicy(SrtpProfile profile, std::span<const std::uint8_t> keySalt, bool inbound);

}  // namespace rtc
