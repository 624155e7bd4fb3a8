#pragma once
// One WebRTC connection in which we always offer and act as the ICE-lite side. Public calls come
// from control threads, run on the media thread, and return when done; callbacks run on the
// callback queue, in order, never on the media thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtc/ConnectionContext.h"
#include "rtc/Engine.h"
#include "rtc/IceCandidate.h"
#include "rtc/IceCandidateInit.h"
#include "rtc/LocalStaticRtpTrack.h"
#include "rtc/MediaTransport.h"
#include "rtc/PeerConnectionState.h"
#include "rtc/RemoteTrack.h"
#include "rtc/Result.h"
#include "rtc/RtpSender.h"
#include "rtc/RtpTransceiver.h"

namespace rtc {

class PeerConnection : private TransportObserver {
 public:
  static Result<std::shared_ptr<PeerConnection>> create(std::shared_ptr<Engine> engine);
  PeerConnection(std::shared_ptr<Engine> engine, std::shared_ptr<const Certificate> cert);
  ~PeerConnection() override;
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  Result<void> addTransceiverRecvOnly();

  void onLocalCandidate(std::function<void(std::optional<IceCandidate>)> f);
  void onConnectionStateChange(std::function<void(PeerConnectionState)> f);
  void onTrack(std::function<void(std::shared_ptr<RemoteTrack>)> f);

  PeerConnectionState connectionState() const;
  SignalingState signalingState() const;
  bool hasLocalDescription() const;
  // The local offer of the last completed exchange (after its answer was applied).
  std::optional<std::string> currentLocalDescription() const;

  std::vector<std::shared_ptr<RtpSender>> senders() const;
  Result<std::shared_ptr<RtpSender>> addTrack(std::shared_ptr<LocalStaticRtpTrack> track);
  Result<void> removeTrack(const std::shared_ptr<RtpSender>& sender);

  Result<std::string> createOffer();
  Result<void> setLocalDescription(const std::string& offerSdp);
  Result<void> setRemoteAnswer(const std::string& answerSdp);
  // Accepted and ignored: as the ICE-lite side we learn the peer's address from its checks.
  Result<void> addIceCandidate(const IceCandidateInit& candidate);

  void close();

  // The number of audio sections the next offer will have.
  std::size_t sectionCount() const;

 private:
  // TransportObserver, media thread.
  void onTransportState(PeerConnectionState state) override;
  std::shared_ptr<RemoteTrack> onNewRemoteSource(std::uint32_t ssrc) override;

  void closeOnMediaThread();
  void endRemoteTracks();
  void emitCandidates();
  template <class... A, class F>
  void fire(const F& handler, A... args) {
    if (handler) context_->callback([handler, args...] { handler(args...); });
  }

  std::shared_ptr<Engine> engine_;
  std::shared_ptr<ConnectionContext> context_;
  std::shared_ptr<const Certificate> cert_;
  std::unique_ptr<MediaTransport> transport_;

  // Media thread only from here on.
  std::vector<RtpTransceiver> transceivers_;
  SignalingState signaling_ = SignalingState::Stable;
  PeerConnectionState state_ = PeerConnectionState::New;
  std::optional<std::string> lastOffer_;
  std::optional<std::string> pendingLocal_;
  std::optional<std::string> currentLocal_;
  std::size_t offeredSections_ = 0;
  bool candidatesSent_ = false;
  std::uint64_t sessionId_;
  std::uint64_t sessionVersion_ = 1;
  unsigned nextMid_ = 0;
  std::string cname_;

  std::function<void(std::optional<IceCandidate>)> onCandidate_;
  std::function<void(PeerConnectionState)> onState_;
  std::function<void(std::shared_ptr<RemoteTrack>)> onTrack_;
};

}  // namespace rtc
