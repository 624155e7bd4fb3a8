// A peer with working keys that misbehaves: it floods, invents SSRCs, or has its checks replayed
// from another address. The transport is driven in memory, its clock in the test's hand.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "rtc/MediaTransport.h"
#include "rtc/base/ByteOrder.h"
#include "rtc/sdp/SdpAnswer.h"
#include "rtc/tests/ForwardingRig.h"
#include "rtc/tests/NominatingCheck.h"

namespace rtc {
namespace {

constexpr SrtpProfile kProfile = SrtpProfile::AeadAes128Gcm;
constexpr std::uint32_t kMicrophone = 0x1111;
const Endpoint kHome{0x0A000002, 5000};
const Endpoint kElsewhere{0x0A000063, 6000};

std::vector<std::uint8_t> keyOf(std::uint8_t seed) {
  return std::vector<std::uint8_t>(srtpKeyLength(kProfile) + srtpSaltLength(kProfile), seed);
}

struct PacketCounter final : RtpPacketSink {
  void deliver(std::span<const std::uint8_t>, const RtpHeader&) override { ++packets; }
  std::size_t packets = 0;
};

// Takes the microphone's SSRC, as a section whose answer named it does, and no other.
struct Observer final : TransportObserver {
  void onTransportState(PeerConnectionState) override {}
  std::shared_ptr<RtpPacketSink> onNewRemoteSource(std::uint32_t ssrc) override {
    ++asked;
    return ssrc == wanted ? sink : nullptr;
  }
  std::uint32_t wanted = kMicrophone;
  std::shared_ptr<PacketCounter> sink = std::make_shared<PacketCounter>();
  std::size_t asked = 0;
};

// The peer's end: packets protected with its keys.
class Peer {
 public:
  Peer() : out_(std::move(*SrtpSession::create(kProfile, keyOf(1), SrtpSession::Direction::Outbound))) {}

  // An RTP packet of `payload` bytes; with the tag, 28 bytes more on the wire.
  std::vector<std::uint8_t> rtp(std::uint32_t ssrc, std::size_t payload = 40) {
    std::vector<std::uint8_t> p(12 + payload + kSrtpMaxTrailer, 0x5A);
    const std::uint16_t seq = sequences_[ssrc]++;
    p[0] = 0x80;
    p[1] = 111;
    writeU16(p.data() + 2, seq);
    writeU32(p.data() + 4, seq * 960u);
    writeU32(p.data() + 8, ssrc);
    return protect(p, 12 + payload, false);
  }
  std::vector<std::uint8_t> receiverReport() {
    std::vector<std::uint8_t> p(8 + kSrtpMaxTrailer, 0);
    p[0] = 0x80;
    p[1] = 201;
    writeU16(p.data() + 2, 1);
    writeU32(p.data() + 4, kMicrophone);
    return protect(p, 8, true);
  }

 private:
  std::vector<std::uint8_t> protect(std::vector<std::uint8_t>& p, std::size_t len, bool rtcp) {
    EXPECT_TRUE(rtcp ? out_->protectRtcp(p.data(), len, p.size()) : out_->protectRtp(p.data(), len, p.size()));
    p.resize(len);
    return p;
  }
  std::unique_ptr<SrtpSession> out_;
  std::map<std::uint32_t, std::uint16_t> sequences_;
};

class HostilePeerTest : public ::testing::Test {
 protected:
  HostilePeerTest() {
    EXPECT_TRUE(transport.startSrtpForTest({kProfile, keyOf(2), keyOf(1)}, kHome));
  }
  void receive(std::vector<std::uint8_t> packet, const Endpoint& from = kHome) {
    transport.handleDatagram(packet, from, now);
  }

  testing::CountingSink wire;
  Observer observer;
  MediaTransport transport{wire, *Certificate::generate(), observer};
  Peer peer;
  std::int64_t now = 1'000'000;
};

TEST_F(HostilePeerTest, TheConnectionsPacketRateIsCutOnArrivalAndComesBack) {
  // A burst within the allowance all arrives; beyond it the excess is dropped and counted.
  for (int i = 0; i < MediaTransport::kPacketBurst + 100; ++i) receive(peer.rtp(kMicrophone));
  EXPECT_EQ(observer.sink->packets, static_cast<std::size_t>(MediaTransport::kPacketBurst));
  EXPECT_EQ(transport.drops().overRate, 100u);
  // The allowance refills with time: a busy real sender (10 ms frames and RTCP, 150 a second for
  // ten seconds) loses nothing.
  const std::size_t before = observer.sink->packets;
  for (int i = 0; i < 1500; ++i) {
    now += 1'000'000 / 150;
    receive(i % 3 == 2 ? peer.receiverReport() : peer.rtp(kMicrophone));
  }
  EXPECT_EQ(observer.sink->packets - before, 1000u);
  EXPECT_EQ(transport.drops().overRate, 100u);
}

// What a peer's RTP may cost its receivers: real Opus streams up to the codec's highest rate pass
// whole; a packet larger than Opus makes is dropped, and big packets at the packet cap are cut to
// the byte rate of the fastest Opus stream.
TEST(HostilePeer, PacketSizesAndByteRates) {
  enum class Forwarded { All, None, ByteRate };
  struct Case {
    const char* name;
    std::size_t datagram;  // bytes on the wire
    std::int64_t perSecond;
    std::int64_t seconds;
    Forwarded forwarded;
  };
  constexpr std::size_t kLargest = MediaTransport::kMaxRtpBytes;
  const Case cases[] = {
      {"voice: 20 ms at 64 kbit/s", 28 + 160, 50, 10, Forwarded::All},
      {"510 kbit/s in 10 ms packets", 28 + 1 + 638, 100, 10, Forwarded::All},
      {"the largest Opus packet, 20 ms", kLargest, 50, 10, Forwarded::All},
      {"small packets at the packet cap", 28 + 40, MediaTransport::kPacketsPerSecond, 10, Forwarded::All},
      {"one byte larger than Opus makes", kLargest + 1, 50, 2, Forwarded::None},
      {"1,112-byte packets at the packet cap", 1'112, MediaTransport::kPacketsPerSecond, 10, Forwarded::ByteRate},
  };
  for (const Case& c : cases) {
    testing::CountingSink wire;
    Observer observer;
    MediaTransport transport{wire, *Certificate::generate(), observer};
    ASSERT_TRUE(transport.startSrtpForTest({kProfile, keyOf(2), keyOf(1)}, kHome));
    Peer peer;
    const std::int64_t sent = c.perSecond * c.seconds;
    std::int64_t now = 1'000'000;
    for (std::int64_t i = 0; i < sent; ++i, now += 1'000'000 / c.perSecond) {
      auto packet = peer.rtp(kMicrophone, c.datagram - 28);
      ASSERT_EQ(packet.size(), c.datagram) << c.name;
      transport.handleDatagram(packet, kHome, now);
    }
    const auto forwarded = static_cast<std::int64_t>(observer.sink->packets);
    const auto bytes = forwarded * static_cast<std::int64_t>(c.datagram);
    switch (c.forwarded) {
      case Forwarded::All:
        EXPECT_EQ(forwarded, sent) << c.name;
        break;
      case Forwarded::None:
        EXPECT_EQ(forwarded, 0) << c.name;
        EXPECT_EQ(transport.drops().oversized, static_cast<std::uint64_t>(sent)) << c.name;
        break;
      case Forwarded::ByteRate:
        EXPECT_LE(bytes, MediaTransport::kRtpByteBurst + MediaTransport::kRtpBytesPerSecond * c.seconds) << c.name;
        EXPECT_GE(bytes, MediaTransport::kRtpBytesPerSecond * c.seconds - static_cast<std::int64_t>(c.datagram)) << c.name;
        EXPECT_EQ(transport.drops().overByteRate, static_cast<std::uint64_t>(sent - forwarded)) << c.name;
        break;
    }
  }
}

TEST_F(HostilePeerTest, InventedSsrcsTakeNoMoreThanTheTableAndNeverTheLiveStream) {
  receive(peer.rtp(kMicrophone));
  // 28,000 packets a second, each from a new SSRC, for two seconds.
  for (std::uint32_t i = 0; i < 56'000; ++i) {
    now = 1'000'000 + i * 1'000'000LL / 28'000;
    receive(peer.rtp(0x80000000u + i));
  }
  EXPECT_EQ(transport.inboundStreams(), InboundStreams::kMax);
  // Only what came within the rate was decrypted, and each invented SSRC was asked about once.
  EXPECT_LE(observer.asked, static_cast<std::size_t>(MediaTransport::kPacketBurst + 2 * MediaTransport::kPacketsPerSecond + 1));
  EXPECT_GE(transport.drops().overRate, 56'000u - MediaTransport::kPacketBurst - 2 * MediaTransport::kPacketsPerSecond);
  // The live stream kept its place throughout.
  now += 2'000'000;
  receive(peer.rtp(kMicrophone));
  EXPECT_EQ(observer.sink->packets, 2u);
}

TEST_F(HostilePeerTest, ARefusedSsrcIsAskedAboutAgainOnlyAfterAnAnswer) {
  observer.wanted = 0;
  for (int i = 0; i < 10; ++i) receive(peer.rtp(kMicrophone));
  EXPECT_EQ(observer.asked, 1u);
  EXPECT_EQ(observer.sink->packets, 0u);
  // The next answer names it (a section the peer now sends on).
  observer.wanted = kMicrophone;
  auto answer = parseAnswer(
      "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\n"
      "a=ice-ufrag:peer\r\na=ice-pwd:peerpeerpeerpeerpeerpeer\r\na=fingerprint:sha-256 01:02\r\na=setup:active\r\n"
      "a=mid:0\r\na=sendrecv\r\n");
  ASSERT_TRUE(answer);
  ASSERT_TRUE(transport.applyAnswer(*answer, now));
  receive(peer.rtp(kMicrophone));
  receive(peer.rtp(kMicrophone));
  EXPECT_EQ(observer.asked, 2u);
  EXPECT_EQ(observer.sink->packets, 2u);
}

TEST_F(HostilePeerTest, AnAddressGetsTheMediaByAuthenticatedPacketsNotByACheck) {
  receive(peer.rtp(kMicrophone));
  const auto heard = peer.rtp(kMicrophone);
  receive(heard);
  // A check replayed from elsewhere is answered (it is authentic) but moves nothing, nor does a
  // replayed media packet from there.
  EXPECT_TRUE(testing::nominatingCheck(transport, kElsewhere, now));
  receive(heard, kElsewhere);
  EXPECT_EQ(transport.selectedAddress(), kHome);
  // The peer's own new address proves itself with its next packet, media or report alike.
  for (bool report : {false, true}) {
    const Endpoint to = report ? kHome : kElsewhere;
    receive(report ? peer.receiverReport() : peer.rtp(kMicrophone), to);
    EXPECT_EQ(transport.selectedAddress(), to);
  }
}

TEST(HostilePeer, TheFirstNominationSelectsAtOnce) {
  testing::CountingSink wire;
  Observer observer;
  MediaTransport transport{wire, *Certificate::generate(), observer};
  ASSERT_TRUE(testing::nominatingCheck(transport, kHome, 1'000'000));
  EXPECT_EQ(transport.selectedAddress(), kHome);
}

// Through the shared socket: a check replayed from many addresses binds only a few of them to the
// connection, never pushing out the one in use; an address that stays bound gets the media with
// its first authentic packet.
TEST(HostilePeer, ReplayedChecksFromManyAddressesBindOnlyAFew) {
  auto mux = testing::loopbackMux();
  Observer observer;
  MediaTransport transport{*mux, *Certificate::generate(), observer};
  boost::asio::io_context io;
  struct Client {
    explicit Client(boost::asio::io_context& io) : socket(io, {boost::asio::ip::address_v4::loopback(), 0}) {}
    Endpoint at() const { return {0x7F000001, socket.local_endpoint().port()}; }
    void send(std::span<const std::uint8_t> d, std::uint16_t port) {
      socket.send_to(boost::asio::buffer(d.data(), d.size()), {boost::asio::ip::address_v4::loopback(), port});
    }
    // The answer to a check: everything sent before it has been handled. Bounded, and generous
    // for a busy machine.
    bool answered() {
      for (int i = 0; i < 30'000 && socket.available() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (socket.available() == 0) return false;
      std::array<std::uint8_t, 1500> buf{};
      socket.receive(boost::asio::buffer(buf));
      return true;
    }
    boost::asio::ip::udp::socket socket;
  };
  std::vector<Client> clients;
  for (std::size_t i = 0; i < 2 + UdpMux::kEndpointsPerTransport; ++i) clients.emplace_back(io);
  Client& peerSocket = clients[0];
  Peer peer;
  ConnectionContext media(mux);
  media.runSync([&] {
    mux->addTransport(&transport, transport.ice().localUfrag());
    EXPECT_TRUE(transport.startSrtpForTest({kProfile, keyOf(2), keyOf(1)}, peerSocket.at()));
  });
  stun::StunWriter w(stun::kBindingRequest, stun::TransactionId{});
  w.addText(stun::kUsername, transport.ice().localUfrag() + ":peer");
  w.addU32(stun::kPriority, 1);
  w.addMessageIntegrity(transport.ice().localPassword());
  w.addFingerprint();
  const std::vector<std::uint8_t> checkBytes(w.bytes().begin(), w.bytes().end());
  for (Client& c : clients) {
    c.send(checkBytes, mux->localPort());
    ASSERT_TRUE(c.answered());
  }
  // The first two replays' addresses were let go; the later ones stayed. The check's answer shows
  // that what the peer's socket sent before it was handled, but on a busy machine the kernel may
  // hand over two sockets' datagrams in either order: a switch is therefore waited for, check by
  // check (bounded, and paced within the connection's packet rate).
  auto selectedAfterPacketFrom = [&](Client& c, const Endpoint& expected) {
    c.send(peer.rtp(kMicrophone), mux->localPort());
    std::optional<Endpoint> selected;
    for (int i = 0; i < 2'000 && selected != expected; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      peerSocket.send(checkBytes, mux->localPort());
      EXPECT_TRUE(peerSocket.answered());
      selected = media.runSync([&] { return transport.selectedAddress(); });
    }
    return selected;
  };
  EXPECT_EQ(selectedAfterPacketFrom(clients[1], peerSocket.at()), peerSocket.at());
  EXPECT_EQ(selectedAfterPacketFrom(clients[2], peerSocket.at()), peerSocket.at());
  EXPECT_EQ(selectedAfterPacketFrom(clients[3], clients[3].at()), clients[3].at());
  media.runSync([&] { mux->removeTransport(&transport); });
}

}  // namespace
}  // namespace rtc
