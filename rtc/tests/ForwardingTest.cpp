// The per-packet path must not allocate: every operator new, and every malloc a library makes
// (OpenSSL, libsrtp2 and what they are built on), on the thread that runs it is counted.
// (The media thread's own timers run beside it and are not part of the path.)
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <new>

#include "rtc/tests/ForwardingRig.h"

namespace {
thread_local std::size_t allocations = 0;
}

// glibc's own entry points, under the names it exports for wrappers like these.
extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t alignment, std::size_t n);

void* malloc(std::size_t n) noexcept {
  ++allocations;
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  ++allocations;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) noexcept {
  ++allocations;
  return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
  ++allocations;
  return __libc_memalign(alignment, n);
}
}

void* operator new(std::size_t n) {
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace rtc {
namespace {

TEST(Forwarding, TenThousandPacketsToFiveReceiversAllocateNothing) {
  for (SrtpProfile profile : {SrtpProfile::AeadAes128Gcm, SrtpProfile::Aes128CmHmacSha1_80}) {
    testing::ForwardingRig rig(5, profile);
    for (int i = 0; i < 50; ++i) rig.feed();  // first packets create streams and tracks
    const std::size_t before = allocations;
    const std::size_t sentBefore = rig.counter.datagrams;
    for (int i = 0; i < 10'000; ++i) rig.feed();
    EXPECT_EQ(allocations - before, 0u);
    EXPECT_EQ(rig.counter.datagrams - sentBefore, 50'000u);
  }
}

// More receivers than one batch holds: the full batch goes out mid-way, the rest when it closes.
TEST(Forwarding, BatchedSendsThroughTheSocketAllArriveAndAllocateNothing) {
  constexpr std::size_t kReceivers = 70;
  const int reader = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(reader, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(reader, reinterpret_cast<sockaddr*>(&a), &len);
  auto wire = testing::loopbackMux();
  testing::ForwardingRig rig(kReceivers, SrtpProfile::Aes128CmHmacSha1_80, wire.get(), Endpoint{0x7F000001, ntohs(a.sin_port)});

  std::array<std::uint8_t, 2048> buf{};
  auto drain = [&](std::size_t expected) {
    std::size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got < expected && std::chrono::steady_clock::now() < deadline) {
      pollfd p{reader, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      while (::recv(reader, buf.data(), buf.size(), MSG_DONTWAIT) > 0) ++got;
    }
    return got;
  };
  rig.feed();
  ASSERT_EQ(drain(kReceivers), kReceivers);
  const std::size_t before = allocations;
  std::size_t received = 0;
  for (int i = 0; i < 100; ++i) {
    rig.feed();
    received += drain(kReceivers);
  }
  EXPECT_EQ(allocations - before, 0u);
  EXPECT_EQ(received, 100 * kReceivers);
  ::close(reader);
}

// A member that invents an SSRC for every packet (28,000 a second), beside a real speaker: every
// packet of the speaker reaches every receiver, and once the hostile connection's few stream
// places are taken its flood allocates nothing: no memory piles up however long it lasts.
TEST(Forwarding, AFloodOfInventedSsrcsTakesNothingFromASpeakerAndHoldsNoMemory) {
  constexpr SrtpProfile kProfile = SrtpProfile::AeadAes128Gcm;
  constexpr std::uint32_t kFlood = 56'000;
  const std::vector<std::uint8_t> key(srtpKeyLength(kProfile) + srtpSaltLength(kProfile), 3);
  // Made beforehand, so that what the hostile side allocates is not counted (a sender keeps a
  // stream per SSRC: a new one every 256 keeps its table short).
  std::vector<std::vector<std::uint8_t>> flood;
  std::unique_ptr<SrtpSession> out;
  for (std::uint32_t i = 0; i < kFlood; ++i) {
    if (i % 256 == 0) out = std::move(*SrtpSession::create(kProfile, key, SrtpSession::Direction::Outbound));
    std::vector<std::uint8_t> p(12 + 40 + kSrtpMaxTrailer, 0x5A);
    p[0] = 0x80;
    p[1] = 111;
    writeU32(p.data() + 8, 0x80000000u + i);
    std::size_t len = 52;
    ASSERT_TRUE(out->protectRtp(p.data(), len, p.size()));
    p.resize(len);
    flood.push_back(std::move(p));
  }
  struct Refusing final : TransportObserver {
    void onTransportState(PeerConnectionState) override {}
    std::shared_ptr<RtpPacketSink> onNewRemoteSource(std::uint32_t) override { return nullptr; }
  } refusing;
  testing::CountingSink hostileWire;
  MediaTransport hostile(hostileWire, *Certificate::generate(), refusing);
  ASSERT_TRUE(hostile.startSrtpForTest({kProfile, key, key}, Endpoint{0x7F000001, 7}));

  testing::ForwardingRig rig(5, kProfile);
  for (int i = 0; i < 50; ++i) rig.feed();
  auto arrive = [&](std::uint32_t i) {
    hostile.handleDatagram(flood[i], Endpoint{0x7F000001, 7}, 1'000'000 + i * 1'000'000LL / 28'000);
  };
  for (std::uint32_t i = 0; i < 1000; ++i) arrive(i);
  const std::size_t before = allocations;
  const std::size_t sentBefore = rig.counter.datagrams;
  std::size_t spoken = 0;
  for (std::uint32_t i = 1000; i < kFlood; ++i) {
    arrive(i);
    if (i % 560 == 0) {  // 50 a second beside the flood's 28,000
      rig.feed();
      ++spoken;
    }
  }
  EXPECT_EQ(allocations - before, 0u);
  EXPECT_EQ(rig.counter.datagrams - sentBefore, 5 * spoken);
  EXPECT_EQ(hostile.inboundStreams(), InboundStreams::kMax);
  EXPECT_GT(hostile.drops().overRate, 0u);
}

TEST(Forwarding, EachReceiverGetsItsOwnSsrcAndKeys) {
  testing::ForwardingRig rig(2, SrtpProfile::AeadAes128Gcm);
  rig.feed();
  ASSERT_TRUE(rig.remote);
  EXPECT_EQ(rig.remote->ssrc(), 0x0A0B0C0Du);
  auto in = SrtpSession::create(SrtpProfile::AeadAes128Gcm, rig.receiverKey(1), SrtpSession::Direction::Inbound);
  ASSERT_TRUE(in);
  std::size_t len = rig.counter.lastSize;
  ASSERT_TRUE((*in)->unprotectRtp(rig.counter.last.data(), len));
  auto h = parseRtpHeader({rig.counter.last.data(), len}, kTransportCcExtensionId);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->ssrc, rig.senders[1]->ssrc());
  EXPECT_NE(rig.senders[0]->ssrc(), rig.senders[1]->ssrc());
  EXPECT_EQ(h->payloadType, kOpusPayloadType);
  EXPECT_EQ(h->sequence, 1);
  EXPECT_EQ(h->transportSequence, 0);  // that connection's own counter
  EXPECT_EQ(len - h->payloadOffset, testing::ForwardingRig::kPayload);
}

TEST(Forwarding, AReceiverThatGoesAwayLeavesTheOthersFed) {
  testing::ForwardingRig rig(2, SrtpProfile::AeadAes128Gcm);
  rig.feed();
  rig.track->unbind(rig.senders[0].get());
  const std::size_t before = rig.counter.datagrams;
  rig.feed();
  rig.feed();
  EXPECT_EQ(rig.counter.datagrams - before, 2u);
  rig.track->unbind(rig.senders[1].get());
  const std::size_t alone = rig.counter.datagrams;
  rig.feed();  // nobody left to send to
  EXPECT_EQ(rig.counter.datagrams, alone);
}

}  // namespace
}  // namespace rtc
