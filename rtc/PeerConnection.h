#pragma once
// One WebRTC connection in which we always offer and act as the ICE-lite side. Public calls come
// from control threads and run on the media thread: those that answer something wait for it (one
// round trip each), the others (handlers, close) are queued there in order and return at once.
// Callbacks run on the callback queue, in order, never on the media thread.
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
#include "rtc/RtpSender.h"
#include "rtc/RtpTransceiver.h"
#include "rtc/base/Result.h"
#include "rtc/sdp/SdpAnswer.h"

namespace rtc {

// What one negotiation step did.
struct Negotiation {
  enum class Outcome {
    Offer,           // `offer` is the new local description, to be sent to the peer
    Unchanged,       // the connection already sends exactly those tracks
    AwaitingAnswer,  // an offer is outstanding: nothing was touched, ask again after the answer
    Closed,
  };
  Outcome outcome;
  std::string offer;
};

class PeerConnection : private TransportObserver, public std::enable_shared_from_this<PeerConnection> {
 public:
  static Result<std::shared_ptr<PeerConnection>> create(std::shared_ptr<Engine> engine);
  explicit PeerConnection(std::shared_ptr<Engine> engine);
  ~PeerConnection() override;
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  // Queued: a fresh connection always takes it, and its first negotiate comes after it.
  void addTransceiverRecvOnly();

  void onLocalCandidate(std::function<void(std::optional<IceCandidate>)> f);
  void onConnectionStateChange(std::function<void(PeerConnectionState)> f);
  void onTrack(std::function<void(std::shared_ptr<RemoteTrack>)> f);

  PeerConnectionState connectionState() const;
  SignalingState signalingState() const;
  // The local offer of the last completed exchange (after its answer was applied).
  std::optional<std::string> currentLocalDescription() const;

  // Makes the connection send exactly `tracks`: detaches the others, attaches the new ones, and
  // when anything changed (or nothing was ever offered) writes the next offer and sets it as the
  // local description, all in one step. A section whose track was detached is reused for another
  // track only once an answer has shown the peer that it stopped; until then a new track takes
  // another free section or a new one, so the peer always sees a new track arrive.
  Result<Negotiation> negotiate(const std::vector<std::shared_ptr<LocalStaticRtpTrack>>& tracks);
  // negotiate for several connections of one media thread in a single trip there: a room's
  // members cost one wait, not one each. The results are in the order of the requests.
  struct Request {
    std::shared_ptr<PeerConnection> pc;
    std::vector<std::shared_ptr<LocalStaticRtpTrack>> tracks;
  };
  static std::vector<Result<Negotiation>> negotiateAll(const std::vector<Request>& requests);
  // Parses on the caller's thread: the media thread only applies the result, as it serves every
  // connection. Callers holding a lock parse first (parseAnswer) and pass the result.
  Result<void> setRemoteAnswer(const std::string& answerSdp);
  Result<void> setRemoteAnswer(SessionAnswer answer);
  // Checked and otherwise ignored, without a trip to the media thread: as the ICE-lite side we
  // learn the peer's address from its checks.
  Result<void> addIceCandidate(const IceCandidateInit& candidate) const;

  void close();

  // The number of audio sections the next offer will have.
  std::size_t sectionCount() const;

 private:
  // TransportObserver, media thread.
  void onTransportState(PeerConnectionState state) override;
  std::shared_ptr<RtpPacketSink> onNewRemoteSource(std::uint32_t ssrc) override;

  // Runs f(*this) on the media thread later, keeping the connection alive until then.
  template <class F>
  void post(F f);
  void closeOnMediaThread();
  Result<Negotiation> negotiateHere(const std::vector<std::shared_ptr<LocalStaticRtpTrack>>& tracks);
  void endRemoteTracks();
  void emitCandidates();
  bool carries(const std::shared_ptr<LocalStaticRtpTrack>& track) const;
  void attach(std::shared_ptr<LocalStaticRtpTrack> track);
  void detach(RtpTransceiver& t);
  std::string writeNextOffer();
  template <class... A, class F>
  void fire(const F& handler, A... args) {
    if (handler) context_->callback([handler, args...] { handler(args...); });
  }

  std::shared_ptr<Engine> engine_;
  std::shared_ptr<ConnectionContext> context_;
  std::shared_ptr<const Certificate> cert_;
  // Taken when the connection is made, on the caller's thread: listing the interfaces is no work
  // for the media thread.
  const std::vector<IceCandidate> candidates_;
  // Before the transceivers: their senders send through it, so it outlives them.
  std::unique_ptr<MediaTransport> transport_;

  // Media thread only from here on.
  std::vector<RtpTransceiver> transceivers_;
  SignalingState signaling_ = SignalingState::Stable;
  PeerConnectionState state_ = PeerConnectionState::New;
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
