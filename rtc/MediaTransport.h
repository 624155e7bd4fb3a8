#pragma once
// Everything one connection does on the wire: ICE-lite checks and consent, DTLS, SRTP, RTCP,
// and the connection state that follows from them. Media thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "rtc/DatagramSink.h"
#include "rtc/InboundStreams.h"
#include "rtc/PeerConnectionState.h"
#include "rtc/RtpPacketSink.h"
#include "rtc/base/Result.h"
#include "rtc/base/TokenBucket.h"
#include "rtc/dtls/Certificate.h"
#include "rtc/dtls/DtlsTransport.h"
#include "rtc/ice/IceLiteAgent.h"
#include "rtc/rtcp/SendStatistics.h"
#include "rtc/rtcp/TransportFeedback.h"
#include "rtc/rtp/RtpPacket.h"
#include "rtc/sdp/SdpAnswer.h"
#include "rtc/srtp/SrtpSession.h"

namespace rtc {

class TransportObserver {
 public:
  virtual ~TransportObserver() = default;
  virtual void onTransportState(PeerConnectionState state) = 0;
  // An RTP packet arrived from an SSRC not seen before: where its stream goes, or null to drop it.
  virtual std::shared_ptr<RtpPacketSink> onNewRemoteSource(std::uint32_t ssrc) = 0;
};

// What a connection dropped on arrival, counted instead of logged.
struct ReceiveDrops {
  std::uint64_t overRate = 0;      // beyond the connection's packet rate
  std::uint64_t overByteRate = 0;  // RTP beyond the connection's byte rate
  std::uint64_t oversized = 0;     // RTP larger than an Opus packet can be
  std::uint64_t refusedSsrc = 0;   // a new SSRC while every stream's place was taken
};

class MediaTransport {
 public:
  static constexpr std::int64_t kDisconnectedAfterUs = 5'000'000;
  static constexpr std::int64_t kFailedAfterUs = 30'000'000;
  // A peer's datagrams after ICE: Opus at 10 ms frames is 100 a second, RTCP and transport
  // feedback for a full room some tens more; FEC and RED ride inside those packets. Three times
  // the most a real peer sends, and a second of it as a burst (what a stalled Wi-Fi link lets out
  // at once), so that only a flood is ever cut; the rest of a flood costs a comparison each.
  static constexpr std::int64_t kPacketsPerSecond = 500;
  static constexpr std::int64_t kPacketBurst = 500;
  // An RTP datagram of Opus: the 12-byte header, header extensions and CSRCs (a browser's audio
  // packet carries a few one-byte extensions, some 20 bytes; 96 allowed), one TOC byte and the
  // largest frame there is (1,275 bytes, a 20 ms frame at Opus's highest rate, 510 kbit/s), and
  // the SRTP tag (at most 16). Longer packets hold several such frames, which no browser packs
  // at that rate; every packet larger than this is dropped unread.
  static constexpr std::size_t kMaxRtpBytes = 12 + 96 + 1 + 1'275 + 16;
  // The bytes of RTP a connection may send, what one Opus stream can need: 510 kbit/s of frames
  // (63,750 bytes a second) in 10 ms packets (the shortest our offer allows: 100 a second with
  // at most 125 bytes of header, extensions and tag each, 12,500 bytes), rounded up: 640 kbit/s.
  // The burst is one second of it, as for packets. Forwarding multiplies what passes by the room.
  static constexpr std::int64_t kRtpBytesPerSecond = 80'000;
  static constexpr std::int64_t kRtpByteBurst = 80'000;

  MediaTransport(DatagramSink& sink, std::shared_ptr<const Certificate> cert, TransportObserver& observer);
  ~MediaTransport();

  const IceLiteAgent& ice() const { return ice_; }
  PeerConnectionState state() const { return state_; }
  const ReceiveDrops& drops() const { return drops_; }
  std::size_t inboundStreams() const { return inbound_.size(); }
  // Where media goes; none before the first check.
  const std::optional<Endpoint>& selectedAddress() const { return selected_; }

  // The first answer fixes the peer's credentials, fingerprint and the DTLS role.
  Result<void> applyAnswer(const SessionAnswer& answer, std::int64_t nowUs);
  // True when the request was authentic: its sender may then use the shared socket with us.
  bool handleStun(const stun::StunMessage& request, const Endpoint& from, std::int64_t nowUs);
  void handleDatagram(std::span<std::uint8_t> data, const Endpoint& from, std::int64_t nowUs);
  void onTick(std::int64_t nowUs);
  void close();

  // The outgoing streams our sender reports describe.
  void addSendStatistics(std::shared_ptr<const SendStatistics> s);
  void removeSendStatistics(const SendStatistics* s);
  // Its stream's packets are dropped from now on.
  void forgetSink(const RtpPacketSink* sink);
  // Re-stamps the packet with our SSRC for this receiver, protects and sends it; false when it
  // could not go (no keys or path yet, closed).
  bool sendRtp(std::uint32_t ssrc, std::span<const std::uint8_t> packet, const RtpHeader& h);

  // Keys without DTLS, for tests and benchmarks of the packet path.
  Result<void> startSrtpForTest(const SrtpKeyMaterial& keys, const Endpoint& remote);

 private:
  void ensureDtls(DtlsTransport::Role role);
  void afterDtlsStep(std::int64_t nowUs);
  Result<void> startSrtp(const SrtpKeyMaterial& keys);
  void handleRtp(std::span<std::uint8_t> data, const Endpoint& from, std::int64_t nowUs);
  void handleRtcp(std::span<std::uint8_t> data, const Endpoint& from, std::int64_t nowUs);
  void sendRtcp(std::size_t length);
  void sendReports(std::int64_t nowUs);
  void sendTransportFeedback();
  void updateState(std::int64_t nowUs);
  void fail();

  DatagramSink& sink_;
  std::shared_ptr<const Certificate> cert_;
  TransportObserver& observer_;
  IceLiteAgent ice_;

  std::optional<Endpoint> selected_;
  bool nominated_ = false;
  bool anyCheck_ = false;
  std::int64_t answeredAtUs_ = 0;
  std::int64_t lastConsentUs_ = 0;
  std::int64_t lastReceivedUs_ = 0;

  bool answered_ = false;
  std::uint32_t answers_ = 0;  // applied so far
  std::string fingerprintHash_;
  std::vector<std::uint8_t> fingerprint_;
  std::unique_ptr<DtlsTransport> dtls_;
  std::int64_t dtlsTimerAtUs_ = 0;
  bool dtlsVerified_ = false;

  std::unique_ptr<SrtpSession> srtpIn_;
  std::unique_ptr<SrtpSession> srtpOut_;
  std::uint8_t transportCcId_ = 0;  // as the answer accepted it; 0 when not
  std::uint16_t transportSequence_ = 0;
  std::uint32_t rtcpSsrc_;

  TokenBucket arrivals_{kPacketsPerSecond, kPacketBurst};
  TokenBucket rtpBytes_{kRtpBytesPerSecond, kRtpByteBurst};
  ReceiveDrops drops_;
  InboundStreams inbound_;
  std::vector<std::shared_ptr<const SendStatistics>> outbound_;
  TransportFeedback feedback_;
  std::int64_t nextReportUs_ = 0;
  std::int64_t nextFeedbackUs_ = 0;

  PeerConnectionState state_ = PeerConnectionState::New;
  bool everConnected_ = false;
  bool failed_ = false;
  bool closed_ = false;

  std::array<std::uint8_t, 1500 + kSrtpMaxTrailer> out_{};
  std::array<std::uint8_t, 1200 + kSrtpMaxTrailer> rtcpOut_{};
};

}  // namespace rtc
