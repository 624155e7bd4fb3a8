/*
 * Checks RTP header parsing, the rewriting of a packet for another receiver, and the telling apart
 * of RTCP and RTP on one port. Packets are built byte by byte from a fixed header, so expected
 * offsets can be counted by hand. The restamp test feeds the parsed header of the input into the
 * rewrite and then parses the output again, once with the new extension id and once with the old.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rtc/rtp/RtpPacket.h"

namespace rtc {
namespace {

// V=2, PT 111, seq 0x1234, ts 0x01020304, ssrc 0xAABBCCDD, then `rest`.
std::vector<std::uint8_t> packet(std::uint8_t first, std::vector<std::uint8_t> rest) {
  std::vector<std::uint8_t> p = {first, 111, 0x12, 0x34, 1, 2, 3, 4, 0xAA, 0xBB, 0xCC, 0xDD};
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

// The offset and transport sequence are compared only where ok is true; refused packets carry
// placeholders there.
struct ParseCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool ok;
  std::size_t payloadOffset;
  std::optional<std::uint16_t> transportSequence;
};

TEST(RtpPacket, ParsesHeadersAndFindsTheTransportSequence) {
  // Offsets are 12 for the fixed header, 4 for each CSRC, and 4 plus the padded data for an
  // extension: one extension word gives 12 + 4 + 4 = 20. In the one-byte form 0x31 means id 3 with
  // 2 data bytes, as the low four bits hold the length less one; the two-byte form spells out id
  // and length as 3, 2.
  const std::vector<ParseCase> cases = {
      {"plain", packet(0x80, {9, 9}), true, 12, std::nullopt},
      {"one-byte extension", packet(0x90, {0xBE, 0xDE, 0, 1, 0x31, 0xAB, 0xCD, 0, 9}), true, 20, 0xABCD},
      {"one-byte, other id first", packet(0x90, {0xBE, 0xDE, 0, 2, 0x10, 7, 0x31, 0xAB, 0xCD, 0, 0, 0, 9}), true, 24, 0xABCD},
      {"two-byte extension", packet(0x90, {0x10, 0x00, 0, 1, 3, 2, 0x00, 0x05, 9}), true, 20, 5},
      {"extension without our id", packet(0x90, {0xBE, 0xDE, 0, 1, 0x51, 1, 2, 0}), true, 20, std::nullopt},
      {"CSRC", packet(0x81, {0, 0, 0, 7, 9}), true, 16, std::nullopt},
      {"padding", packet(0xA0, {9, 0, 2}), true, 12, std::nullopt},
      {"padding longer than packet", packet(0xA0, {9, 0, 9}), false, 0, std::nullopt},
      {"extension past the end", packet(0x90, {0xBE, 0xDE, 0, 4, 0x31}), false, 0, std::nullopt},
      {"CSRCs past the end", packet(0x8F, {}), false, 0, std::nullopt},
      {"short", {0x80, 111, 0}, false, 0, std::nullopt},
      {"version 1", packet(0x40, {}), false, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    auto h = parseRtpHeader(c.bytes, 3);
    ASSERT_EQ(h.has_value(), c.ok) << c.name;
    // A refused packet has no header to look into.
    if (!h) continue;
    EXPECT_EQ(h->payloadOffset, c.payloadOffset) << c.name;
    EXPECT_EQ(h->transportSequence, c.transportSequence) << c.name;
    EXPECT_EQ(h->ssrc, 0xAABBCCDDu) << c.name;
    EXPECT_EQ(h->sequence, 0x1234) << c.name;
  }
}

TEST(RtpPacket, RestampKeepsTimingAndPayloadButOnlyOurExtension) {
  auto in = packet(0x90, {0xBE, 0xDE, 0, 2, 0x10, 7, 0x31, 0xAB, 0xCD, 0, 0, 0, 'o', 'p', 'u', 's'});
  in[1] |= 0x80;  // marker
  auto h = parseRtpHeader(in, 3);
  ASSERT_TRUE(h);
  std::array<std::uint8_t, 64> out{};
  const std::size_t n = restampRtp(in, *h, RtpRestamp{0x01020304, 111, 5, 0x0102}, out);
  // The output has the 12-byte header, one 8-byte extension (4 of header, 4 of padded element) and
  // the 4 payload bytes. The input's second extension word, with id 1, is dropped.
  ASSERT_EQ(n, 12u + 8u + 4u);
  auto o = parseRtpHeader({out.data(), n}, 5);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->ssrc, 0x01020304u);
  EXPECT_TRUE(o->marker);
  EXPECT_EQ(o->payloadType, 111);
  EXPECT_EQ(o->sequence, 0x1234);
  EXPECT_EQ(o->timestamp, 0x01020304u);
  EXPECT_EQ(o->transportSequence, 0x0102);
  EXPECT_EQ(std::string(out.begin() + 20, out.begin() + 24), "opus");
  EXPECT_FALSE(parseRtpHeader({out.data(), n}, 3)->transportSequence);  // the sender's id is gone

  // The packet needs 24 bytes, so a 20-byte buffer is refused with length 0.
  EXPECT_EQ(restampRtp(in, *h, RtpRestamp{1, 111, 5, 1}, std::span(out).first(20)), 0u);
  // Extension id 0 asks for no extension at all: 12 + 4 = 16 bytes, with the X bit cleared.
  const std::size_t bare = restampRtp(in, *h, RtpRestamp{1, 111, 0, 0}, out);
  EXPECT_EQ(bare, 16u);
  EXPECT_EQ(out[0] & 0x10, 0);
}

// The second byte decides once the version fits. 0xEF is payload type 111 with the marker bit set,
// which must not be taken for an RTCP type; the last case has an RTCP type but version 0.
TEST(RtpPacket, TellsRtcpFromRtp) {
  const std::vector<std::pair<std::vector<std::uint8_t>, bool>> cases = {
      {{0x80, 200, 0, 6}, true}, {{0x81, 201, 0, 1}, true}, {{0x8F, 205, 0, 1}, true},
      {{0x80, 111, 0, 1}, false}, {{0x80, 0xEF, 0, 1}, false}, {{0x00, 200, 0, 1}, false},
  };
  for (const auto& [bytes, rtcp] : cases) EXPECT_EQ(isRtcpPacket(bytes), rtcp) << int(bytes[1]);
}

}  // namespace
}  // namespace rtc
