#pragma once
// The forwarding path without a browser: one speaker's SRTP packets enter a transport, its
// remote track feeds one forwarding track, and that track is attached to N receiving transports.
// Shared by the allocation test and the benchmarks.
#include <boost/asio/detail/socket_ops.hpp>
#include <boost/asio/ip/udp.hpp>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "rtc/ConnectionContext.h"
#include "rtc/LocalStaticRtpTrack.h"
#include "rtc/MediaTransport.h"
#include "rtc/RemoteTrack.h"
#include "rtc/RtpSender.h"
#include "rtc/UdpMux.h"
#include "rtc/base/ByteOrder.h"
#include "rtc/dtls/Certificate.h"

namespace rtc::testing {

// Asio's socket calls: the same on every system (and Winsock is started by Asio itself).
inline std::shared_ptr<UdpMux> loopbackMux() {
  namespace ops = boost::asio::detail::socket_ops;
  boost::system::error_code ec;
  const NativeSocket s = ops::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP, ec);
  const boost::asio::ip::udp::endpoint local(boost::asio::ip::address_v4::loopback(), 0);
  ops::bind(s, local.data(), local.size(), ec);
  return *UdpMux::create(s);
}

class CountingSink final : public DatagramSink {
 public:
  void sendDatagram(std::span<const std::uint8_t> data, const Endpoint&) override {
    ++datagrams;
    last.fill(0);
    std::memcpy(last.data(), data.data(), std::min(data.size(), last.size()));
    lastSize = data.size();
    bytes += data.size();
  }
  std::size_t datagrams = 0;
  std::size_t bytes = 0;
  std::array<std::uint8_t, 1600> last{};
  std::size_t lastSize = 0;
};

class ForwardingRig final : private TransportObserver {
 public:
  // wire: the socket receivers send through (null: an in-memory counter); remote: whom they send to.
  // The rig plays the wire's media thread; that thread stays idle, as nothing is registered with
  // the wire or sent to it.
  ForwardingRig(std::size_t receivers, SrtpProfile profile, UdpMux* wire = nullptr, Endpoint remote = {0x7F000001, 9})
      : mux_(loopbackMux()), context_(std::make_shared<ConnectionContext>(mux_)), profile_(profile), wire_(wire) {
    cert_ = *Certificate::generate();
    DatagramSink& out = wire ? static_cast<DatagramSink&>(*wire) : counter;
    speaker_ = std::make_unique<MediaTransport>(out, cert_, static_cast<TransportObserver&>(*this));
    (void)speaker_->startSrtpForTest(keys(1, 2), remote);
    browserOut_ = std::move(*SrtpSession::create(profile, key(2), SrtpSession::Direction::Outbound));
    track = *LocalStaticRtpTrack::create(opusCodec(), "a-speaker", "speaker");
    for (std::size_t i = 0; i < receivers; ++i) {
      auto t = std::make_unique<MediaTransport>(out, cert_, static_cast<TransportObserver&>(*this));
      (void)t->startSrtpForTest(keys(static_cast<std::uint8_t>(10 + i), static_cast<std::uint8_t>(100 + i)), remote);
      auto s = std::make_shared<RtpSender>(*t);
      s->setTrack(track);
      track->bind(s.get());
      t->addSendStatistics(s->statistics());
      receivers_.push_back(std::move(t));
      senders.push_back(std::move(s));
    }
  }

  ~ForwardingRig() override {
    for (auto& s : senders) track->unbind(s.get());
  }

  // One Opus packet from the speaker (20 ms of 160 bytes unless told), through to every receiver.
  void feed(std::size_t payload = kPayload, std::int64_t afterUs = 20'000) {
    std::uint8_t* p = packet_.data();
    const std::uint8_t head[] = {0x90, 111, 0, 0, 0, 0, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D, 0xBE, 0xDE, 0, 1, 0x31, 0, 0, 0};
    std::memcpy(p, head, sizeof head);
    writeU16(p + 2, seq_);
    writeU32(p + 4, seq_ * 960u);
    writeU16(p + 17, seq_);
    std::memset(p + sizeof head, 0x5A, payload);
    std::size_t len = sizeof head + payload;
    ++seq_;
    browserOut_->protectRtp(p, len, packet_.size());
    now_ += afterUs;
    // As the socket's receive loop does: what one received datagram causes leaves in one batch.
    std::optional<UdpMux::SendBatch> batch;
    if (wire_) batch.emplace(*wire_);
    speaker_->handleDatagram({p, len}, Endpoint{0x7F000001, 9}, now_);
  }

  std::vector<std::uint8_t> receiverKey(std::size_t i) const { return key(static_cast<std::uint8_t>(10 + i)); }
  std::shared_ptr<RemoteTrack> remote;
  std::shared_ptr<LocalStaticRtpTrack> track;
  std::vector<std::shared_ptr<RtpSender>> senders;
  CountingSink counter;
  static constexpr std::size_t kPayload = 160;
  static constexpr std::size_t kOverhead = 20 + 16;  // header with one extension, and the tag

 private:
  std::vector<std::uint8_t> key(std::uint8_t seed) const {
    std::vector<std::uint8_t> k(srtpKeyLength(profile_) + srtpSaltLength(profile_), seed);
    k[0] = static_cast<std::uint8_t>(seed * 7);
    return k;
  }
  SrtpKeyMaterial keys(std::uint8_t local, std::uint8_t remoteSeed) const {
    return SrtpKeyMaterial{profile_, key(local), key(remoteSeed)};
  }
  void onTransportState(PeerConnectionState) override {}
  std::shared_ptr<RtpPacketSink> onNewRemoteSource(std::uint32_t ssrc) override {
    remote = std::make_shared<RemoteTrack>(context_, opusCodec(), ssrc, "speaker", "mic");
    remote->forwardTo(track, nullptr);
    return remote;
  }

  std::shared_ptr<UdpMux> mux_;
  std::shared_ptr<ConnectionContext> context_;
  SrtpProfile profile_;
  UdpMux* wire_;
  std::shared_ptr<const Certificate> cert_;
  std::unique_ptr<MediaTransport> speaker_;
  std::unique_ptr<SrtpSession> browserOut_;
  std::vector<std::unique_ptr<MediaTransport>> receivers_;
  std::array<std::uint8_t, 1600> packet_{};
  std::uint16_t seq_ = 1;
  std::int64_t now_ = 1'000'000;
};

}  // namespace rtc::testing
