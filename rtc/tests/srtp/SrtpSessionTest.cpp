#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rtc/srtp/SrtpSession.h"

namespace rtc {
namespace {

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
    auto tampered = buf;
    std::size_t tamperedLen = len;
    tampered[14] ^= 1;
    std::size_t strangerLen = len;
    auto copy = buf;
    EXPECT_FALSE((*stranger)->unprotectRtp(copy.data(), strangerLen));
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
    EXPECT_FALSE((*out)->protectRtp(buf.data(), len, rtp.size() + 4));  // no room for the tag
  }
}

TEST(SrtpSession, RefusesKeysOfTheWrongLength) {
  EXPECT_FALSE(SrtpSession::create(SrtpProfile::AeadAes128Gcm, keyFor(SrtpProfile::Aes128CmHmacSha1_80, 0),
                                   SrtpSession::Direction::Inbound));
}

}  // namespace
}  // namespace rtc
