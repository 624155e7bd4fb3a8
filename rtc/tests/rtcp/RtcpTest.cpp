/*
 * Checks the RTCP side by feeding known packets and clock values into the feedback builder, the
 * receive and send statistics and the report writers, then reading the results back. Feedback
 * packets go through an independent decoder, so the builder is compared with plain arrival times
 * and not with its own logic. Times are in microseconds throughout. Order matters in the tests,
 * since building feedback or taking a report block closes an interval and the next call covers
 * what came after it.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "rtc/base/ByteOrder.h"
#include "rtc/rtcp/ReceiveStatistics.h"
#include "rtc/rtcp/RtcpPacket.h"
#include "rtc/rtcp/SendStatistics.h"
#include "rtc/rtcp/TransportFeedback.h"

namespace rtc {
namespace {

// Reads a feedback packet of two-bit status vectors back into sequence -> arrival (in 250 us ticks).
std::map<std::uint16_t, std::int64_t> decodeFeedback(std::span<const std::uint8_t> p) {
  std::map<std::uint16_t, std::int64_t> out;
  const std::uint16_t base = readU16(p.data() + 12);
  const std::uint16_t count = readU16(p.data() + 14);
  // The 24-bit reference time counts steps of 64 ms, and 64 ms / 250 us = 256 ticks.
  std::int64_t ticks = static_cast<std::int64_t>(readU24(p.data() + 16)) * 256;
  // Each chunk holds seven symbols, so the count is rounded up: 6 packets give (6 + 6) / 7 = 1
  // chunk. The deltas start right behind the last chunk.
  const std::size_t chunks = (count + 6u) / 7u;
  const std::uint8_t* delta = p.data() + 20 + 2 * chunks;
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::uint16_t bits = readU16(p.data() + 20 + 2 * c);
    EXPECT_EQ(bits & 0xC000, 0xC000);
    for (int k = 0; k < 7 && c * 7 + k < count; ++k) {
      // The first packet of a chunk sits in the highest symbol bits: k = 0 shifts by 12, k = 6 by
      // 0.
      const int symbol = (bits >> (2 * (6 - k))) & 3;
      if (symbol == 1) ticks += *delta++;
      // The two-byte delta is signed, so a packet may have arrived before the one preceding it in
      // sequence order.
      if (symbol == 2) {
        ticks += static_cast<std::int16_t>(readU16(delta));
        delta += 2;
      }
      // The cast brings the number back into 16 bits: with base 65534, offset 2 becomes sequence
      // 0. Packets with symbol 0 did not arrive and get no entry.
      if (symbol != 0) out[static_cast<std::uint16_t>(base + c * 7 + k)] = ticks;
    }
  }
  return out;
}

TEST(TransportFeedback, ReportsArrivalsLossesAndLateJumps) {
  TransportFeedback fb;
  const std::int64_t t0 = 10'000'000;
  // 65534, 65535, 0 (wrap), 2 (1 lost), 3 much later (large delta)
  const std::vector<std::pair<std::uint16_t, std::int64_t>> arrivals = {
      {65534, t0}, {65535, t0 + 20'000}, {0, t0 + 40'000}, {2, t0 + 80'000}, {3, t0 + 200'000}};
  for (auto [seq, at] : arrivals) fb.onPacket(seq, at);
  std::array<std::uint8_t, 512> buf{};
  const std::size_t n = fb.build(7, 9, buf);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(n % 4, 0u);
  EXPECT_EQ(buf[0] & 0x1F, 15);
  EXPECT_EQ(buf[1], kRtcpTransportFeedback);
  // The RTCP length field counts 32-bit words less one.
  EXPECT_EQ(4u * (readU16(buf.data() + 2) + 1u), n);
  EXPECT_EQ(readU16(buf.data() + 14), 6);  // 65534 .. 3
  auto got = decodeFeedback({buf.data(), n});
  ASSERT_EQ(got.size(), arrivals.size());
  EXPECT_FALSE(got.count(1));
  // Seq 3 comes 120 ms after seq 2, which is 480 ticks; that exceeds one byte and needs the large
  // delta. The 20 ms steps are 80 ticks each.
  for (auto [seq, at] : arrivals) EXPECT_EQ(got[seq], at / 250) << seq;

  EXPECT_EQ(fb.build(7, 9, buf), 0u);  // nothing new
  fb.onPacket(1, t0 + 300'000);        // too late: already reported as lost
  fb.onPacket(4, t0 + 310'000);
  const std::size_t m = fb.build(7, 9, buf);
  ASSERT_GT(m, 0u);
  // The late packet 1 must not pull the base back; the new report starts at 4.
  EXPECT_EQ(readU16(buf.data() + 12), 4);
  EXPECT_EQ(buf[19], 1);  // feedback packet count
}

TEST(ReceiveStatistics, CountsLossAcrossSequenceWrap) {
  ReceiveStatistics s(48000);
  std::int64_t now = 1'000'000;
  std::uint32_t ts = 0;
  for (std::uint16_t seq : {65533, 65534, 65535, 1, 2}) {  // 0 is lost
    s.onPacket(seq, ts, now);
    now += 20'000;
    ts += 960;
  }
  auto b = s.reportBlock(5, now);
  EXPECT_EQ(b.ssrc, 5u);
  // The upper 16 bits count wraps: one wrap, then sequence 2.
  EXPECT_EQ(b.extendedHighestSequence, 0x10000u + 2);
  EXPECT_EQ(b.cumulativeLost, 1);
  // 65533 to 2 spans six expected packets with one lost, so the fraction in 1/256 units is 256 / 6
  // = 42.
  EXPECT_EQ(b.fractionLost, 256 / 6);
  EXPECT_LT(b.jitter, 5u);  // perfectly paced
  s.onPacket(3, ts, now);
  // The fraction covers only the time since the previous report block, in which 3 was the one
  // expected packet and arrived.
  EXPECT_EQ(s.reportBlock(5, now).fractionLost, 0);
}

TEST(ReceiveStatistics, SilenceFramesAreNeitherLossNorJitter) {
  // A speaker falls silent: its encoder sends one frame per 400 ms, sequence numbers in a row
  // while the RTP clock runs on with the wall clock.
  ReceiveStatistics s(48000);
  std::int64_t now = 1'000'000;
  std::uint32_t ts = 0;
  std::uint16_t seq = 100;
  for (int i = 0; i < 50; ++i, now += 20'000, ts += 960) s.onPacket(seq++, ts, now);
  for (int i = 0; i < 10; ++i, now += 400'000, ts += 19'200) s.onPacket(seq++, ts, now);
  auto b = s.reportBlock(5, now);
  EXPECT_EQ(b.cumulativeLost, 0);
  EXPECT_EQ(b.fractionLost, 0);
  EXPECT_LT(b.jitter, 5u);
  // A report interval in which nothing came is no loss either.
  b = s.reportBlock(5, now + 1'000'000);
  // Zero packets were expected in this interval, so the fraction has to come out as 0 without
  // dividing by that count.
  EXPECT_EQ(b.fractionLost, 0);
  EXPECT_EQ(b.cumulativeLost, 0);
}

TEST(SendStatistics, CountsPayloadAndCarriesTheRtpClockOnUntilNow) {
  SendStatistics s(7, 48000);
  EXPECT_FALSE(s.hasSent());
  s.onSent(160, 1000, 1'000'000);
  s.onSent(100, 1960, 1'020'000);
  const SenderInfo info = s.senderInfo(1'030'000, 0);
  EXPECT_EQ(info.packetCount, 2u);
  EXPECT_EQ(info.octetCount, 260u);
  EXPECT_EQ(info.rtpTimestamp, 1960u + 480u);  // 10 ms at 48 kHz after the last packet
  s.restart(8);  // a new stream counts from nothing
  EXPECT_EQ(s.ssrc(), 8u);
  EXPECT_FALSE(s.hasSent());
  EXPECT_EQ(s.senderInfo(1'030'000, 0).packetCount, 0u);
}

TEST(RtcpPacket, ReportsWalkBackAsACompound) {
  std::array<std::uint8_t, 256> buf{};
  std::size_t n = writeSenderReport(buf, 0x11, SenderInfo{0x0102030405060708ull, 960, 10, 1600});
  const std::array<ReportBlock, 2> blocks{ReportBlock{0x22, 3, 4, 5, 6, 7, 8}, ReportBlock{0x33}};
  n += writeReceiverReport(std::span(buf).subspan(n), 0x44, blocks);
  // A sender report without blocks takes 28 bytes; the receiver report adds 8 bytes of header and
  // SSRC and 24 for each of its two blocks.
  EXPECT_EQ(n, 28u + 8u + 48u);
  std::vector<std::pair<int, int>> seen;
  EXPECT_TRUE(forEachRtcp({buf.data(), n}, [&](const RtcpView& v) { seen.emplace_back(v.type, v.countOrFormat); }));
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{200, 0}, {201, 2}}));
  EXPECT_EQ(readU32(buf.data() + 28 + 8), 0x22u);
  // Within a block the SSRC takes bytes 0 to 3, the fraction lost byte 4 and the cumulative loss
  // bytes 5 to 7.
  EXPECT_EQ(readU24(buf.data() + 28 + 8 + 5), 4u);
  // With the last byte cut off, the second packet's length field points past the end.
  EXPECT_FALSE(forEachRtcp({buf.data(), n - 1}, [](const RtcpView&) {}));
  EXPECT_EQ(writeSenderReport(std::span(buf).first(27), 1, {}), 0u);
}

}  // namespace
}  // namespace rtc
