// CPU per forwarded packet through the rtc stack: SRTP protect alone (the floor), the whole path
// in memory (unprotect, re-stamp and protect per receiver), and the same through loopback UDP.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "rtc/tests/ForwardingRig.h"

namespace {

using rtc::SrtpProfile;

void protectFloor(benchmark::State& state, SrtpProfile profile) {
  std::vector<std::uint8_t> key(rtc::srtpKeyLength(profile) + rtc::srtpSaltLength(profile), 7);
  auto s = std::move(*rtc::SrtpSession::create(profile, key, rtc::SrtpSession::Direction::Outbound));
  std::array<std::uint8_t, 512> buf{0x80, 111, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  std::uint16_t seq = 0;
  for (auto _ : state) {
    rtc::writeU16(buf.data() + 2, ++seq);
    std::size_t len = 12 + 8 + 160;
    benchmark::DoNotOptimize(s->protectRtp(buf.data(), len, buf.size()));
  }
  state.SetItemsProcessed(state.iterations());
}

void forwardInMemory(benchmark::State& state, SrtpProfile profile) {
  const auto receivers = static_cast<std::size_t>(state.range(0));
  rtc::testing::ForwardingRig rig(receivers, profile);
  for (int i = 0; i < 50; ++i) rig.feed();
  for (auto _ : state) rig.feed();
  // items = forwarded packets, so items/s gives the cost of one forwarded packet.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(receivers));
}

void forwardOverLoopback(benchmark::State& state, SrtpProfile profile) {
  const auto receivers = static_cast<std::size_t>(state.range(0));
  // A socket nobody reads: the kernel drops what overflows, the sending cost is what we measure.
  const int sink = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(sink, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(sink, reinterpret_cast<sockaddr*>(&a), &len);
  auto mux = rtc::testing::loopbackMux();
  {
    rtc::testing::ForwardingRig rig(receivers, profile, mux.get(),
                                    rtc::Endpoint{0x7F000001, ntohs(a.sin_port)});
    for (int i = 0; i < 50; ++i) rig.feed();
    for (auto _ : state) rig.feed();
  }
  ::close(sink);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(receivers));
}

// Not a time: what one member sending 500 packets a second of 1,112 bytes (its connection's packet
// cap) makes the server send each receiver, over 10 s of the connection's clock.
void forwardedUnderBigPacketFlood(benchmark::State& state) {
  constexpr std::int64_t kSeconds = 10, kPerSecond = 500;
  constexpr std::size_t kReceivers = 4, kDatagram = 1'112;
  double mbits = 0;
  for (auto _ : state) {
    rtc::testing::ForwardingRig rig(kReceivers, SrtpProfile::AeadAes128Gcm);
    for (std::int64_t i = 0; i < kSeconds * kPerSecond; ++i)
      rig.feed(kDatagram - rtc::testing::ForwardingRig::kOverhead, 1'000'000 / kPerSecond);
    mbits = static_cast<double>(rig.counter.bytes) * 8 / kReceivers / kSeconds / 1e6;
  }
  state.counters["Mbit/s per receiver"] = mbits;
}

BENCHMARK(forwardedUnderBigPacketFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(protectFloor, gcm, SrtpProfile::AeadAes128Gcm);
BENCHMARK_CAPTURE(protectFloor, cm80, SrtpProfile::Aes128CmHmacSha1_80);
BENCHMARK_CAPTURE(forwardInMemory, gcm, SrtpProfile::AeadAes128Gcm)->Arg(1)->Arg(5)->Arg(20)->Arg(50);
BENCHMARK_CAPTURE(forwardInMemory, cm80, SrtpProfile::Aes128CmHmacSha1_80)->Arg(1)->Arg(5)->Arg(20)->Arg(50);
BENCHMARK_CAPTURE(forwardOverLoopback, gcm, SrtpProfile::AeadAes128Gcm)->Arg(1)->Arg(5)->Arg(20)->Arg(50);
BENCHMARK_CAPTURE(forwardOverLoopback, cm80, SrtpProfile::Aes128CmHmacSha1_80)->Arg(1)->Arg(5)->Arg(20)->Arg(50);

}  // namespace
