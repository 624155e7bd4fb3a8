/*
 * Checks the SRTP session wrapper from sender to receiver in both profiles: what one session
 * protects, its counterpart with the same key restores, while changed packets and other keys are
 * refused. A session object serves one direction, so each test makes an outbound and an inbound
 * one from equal key material. Protecting and unprotecting work in place with an in-out length,
 * which is why packets are copied before any attempt that would spoil them.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rtc/srtp/SrtpSession.h"

namespace rtc {
namespace {

// The length follows the profile, and another seed gives other key material of the same length.
std::vector<std::uint8_t> keyFor(SrtpProfile p, std::uint8_t seed) {
  std::vector<std::uint8_t> k(srtpKeyLength(p) + srtpSaltLength(p));
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(seed + i);
  return k;
}

TEST(SrtpSession, RoundTripsRtpAndRtcpAndRejectsTampering) {
  for (SrtpProfile p : {SrtpProfile::AeadAes128Gcm, SrtpProfile::Aes128CmHmacSha1_80}) {
    auto out = SrtpSession::create(p, keyFor(p, 1), SrtpSession::Direction::Outbound);
    auto in = SrtpSession::create(p, keyFor(p, 1), SrtpSession::Direction::Inbound);
    auto stranger = SrtpSession::create(p, keyFor(p, 2), SrtpSession::Direction::Inbound);
    ASSERT_TRUE(out && in && stranger);

    std::array<std::uint8_t, 400> buf{};
    const std::vector<std::uint8_t> rtp = {0x80, 111, 0, 1, 0, 0, 0, 160, 0, 0, 0, 9, 'v', 'o', 'i', 'c', 'e'};
    std::copy(rtp.begin(), rtp.end(), buf.begin());
    std::size_t len = rtp.size();
    ASSERT_TRUE((*out)->protectRtp(buf.data(), len, buf.size()));
    EXPECT_GT(len, rtp.size());
    // Copies of the protected packet are taken now, since the successful unprotect below
    // overwrites buf with plain text.
    auto tampered = buf;
    std::size_t tamperedLen = len;
    // Byte 14 lies in the payload, behind the 12-byte header.
    tampered[14] ^= 1;
    std::size_t strangerLen = len;
    auto copy = buf;
    EXPECT_FALSE((*stranger)->unprotectRtp(copy.data(), strangerLen));
    // The changed packet comes before the genuine one with the same sequence number, which must
    // still be accepted afterwards.
    EXPECT_FALSE((*in)->unprotectRtp(tampered.data(), tamperedLen));
    ASSERT_TRUE((*in)->unprotectRtp(buf.data(), len));
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + static_cast<long>(len)), rtp);

    const std::vector<std::uint8_t> rtcp = {0x80, 201, 0, 1, 0, 0, 0, 9};
    std::copy(rtcp.begin(), rtcp.end(), buf.begin());
    len = rtcp.size();
    ASSERT_TRUE((*out)->protectRtcp(buf.data(), len, buf.size()));
    ASSERT_TRUE((*in)->unprotectRtcp(buf.data(), len));
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + static_cast<long>(len)), rtcp);

    len = rtp.size();
    // Four spare bytes are too few for either tag, 16 bytes in GCM or 10 in CM-80.
    EXPECT_FALSE((*out)->protectRtp(buf.data(), len, rtp.size() + 4));  // no room for the tag
  }
}

// A peer reports from one or two SSRCs; what libsrtp keeps for invented ones is dropped, the
// longest unused first: its replay window too, so an old packet of it passes again.
TEST(SrtpSession, KeepsOnlyTheLatestSrtcpSenders) {
  const SrtpProfile p = SrtpProfile::AeadAes128Gcm;
  auto out = SrtpSession::create(p, keyFor(p, 1), SrtpSession::Direction::Outbound);
  auto in = SrtpSession::create(p, keyFor(p, 1), SrtpSession::Direction::Inbound);
  ASSERT_TRUE(out && in);
  std::vector<std::vector<std::uint8_t>> sent;
  // Twenty senders with one packet each, far more than the one or two of a real peer.
  for (std::uint8_t ssrc = 1; ssrc <= 20; ++ssrc) {
    std::vector<std::uint8_t> buf(8 + kSrtpMaxTrailer, 0);
    buf[0] = 0x80;
    buf[1] = 201;
    // An RTCP length of 1 means two 32-bit words, the 8 bytes given as len. The last of them is
    // the low byte of the SSRC.
    buf[3] = 1;
    buf[7] = ssrc;
    std::size_t len = 8;
    ASSERT_TRUE((*out)->protectRtcp(buf.data(), len, buf.size()));
    buf.resize(len);
    // Saved while still protected, since unprotecting changes buf.
    sent.push_back(buf);
    ASSERT_TRUE((*in)->unprotectRtcp(buf.data(), len));
  }
  auto replayed = [&](std::size_t i) {
    auto copy = sent[i];
    std::size_t len = copy.size();
    return (*in)->unprotectRtcp(copy.data(), len);
  };
  // Index 19 is SSRC 20, the latest sender: its replay window is still there, so the second copy
  // is refused.
  EXPECT_FALSE(replayed(19));
  // SSRC 1 went unused the longest and has been dropped, so its packet passes as if from a new
  // sender.
  EXPECT_TRUE(replayed(0));
}

TEST(SrtpSession, RefusesKeysOfTheWrongLength) {
  // The CM-80 material is 30 bytes long, 2 more than the 28 of GCM.
  EXPECT_FALSE(SrtpSession::create(SrtpProfile::AeadAes128Gcm, keyFor(SrtpProfile::Aes128CmHmacSha1_80, 0),
                                   SrtpSession::Direction::Inbound));
}

}  // namespace
}  // namespace rtc
