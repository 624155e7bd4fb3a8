/*
 * Runs the offer and answer exchange of one connection and ties its audio sections to local and
 * remote tracks. Work reaches the media thread through the context, queued by post or waited for
 * with runSync. A negotiation compares the wanted tracks with the attached ones, writes an offer
 * and refuses further changes until setRemoteAnswer has applied the reply, matched to the sections
 * by position. From then on the transport asks onNewRemoteSource where each new SSRC belongs and
 * reports its state, and the application's handlers hear of both on the callback queue.
 */
#include "rtc/PeerConnection.h"

#include <algorithm>

#include "rtc/base/Clock.h"
#include "rtc/base/Random.h"
#include "rtc/sdp/SdpAnswer.h"
#include "rtc/sdp/SdpOffer.h"

namespace rtc {
namespace {

Error closedError() { return makeError(ErrorCode::InvalidState, "bağlantı kapalı"); }

// Adds our sending and keeps whether we receive: RecvOnly becomes SendRecv, Inactive becomes
// SendOnly.
Direction withSending(Direction d) {
  return d == Direction::RecvOnly || d == Direction::SendRecv ? Direction::SendRecv : Direction::SendOnly;
}

// The reverse: SendRecv becomes RecvOnly, SendOnly becomes Inactive.
Direction withoutSending(Direction d) {
  return d == Direction::SendRecv || d == Direction::RecvOnly ? Direction::RecvOnly : Direction::Inactive;
}

// The mid stays empty until writeNextOffer gives the section one.
RtpTransceiver makeTransceiver(Direction d, MediaTransport& transport) {
  RtpTransceiver t;
  t.direction = d;
  t.sender = std::make_shared<RtpSender>(transport);
  return t;
}

}  // namespace

// Registration with the mux happens here and not in the constructor, because post needs
// shared_from_this, which works only once a shared_ptr owns the object.
Result<std::shared_ptr<PeerConnection>> PeerConnection::create(std::shared_ptr<Engine> engine) {
  if (!engine) return makeError(ErrorCode::InvalidArgument, "ses motoru verilmedi");
  auto pc = std::make_shared<PeerConnection>(std::move(engine));
  // Nothing reaches the transport before the peer has our offer, so registering it needs no wait.
  pc->post([](PeerConnection& self) { self.engine_->mux()->addTransport(self.transport_.get(), self.transport_->ice().localUfrag()); });
  return pc;
}

// Needs a non-null engine, which create checks. The transport gets this object as its observer
// while it is still being built. Shifting the random session id by two bits keeps it below 2^62,
// so it fits a signed 64-bit integer as well.
PeerConnection::PeerConnection(std::shared_ptr<Engine> engine)
    : engine_(std::move(engine)),
      context_(std::make_shared<ConnectionContext>(engine_->mux())),
      cert_(engine_->certificate()),
      candidates_(engine_->candidates()),
      transport_(std::make_unique<MediaTransport>(*engine_->mux(), cert_, static_cast<TransportObserver&>(*this))),
      sessionId_(randomU64() >> 2),
      cname_(randomToken(16)) {}

// Waits, since the media thread may be using the transport until it is unregistered. post is no
// choice here: shared_from_this no longer works in a destructor.
PeerConnection::~PeerConnection() {
  context_->runSync([&] { closeOnMediaThread(); });
}

template <class F>
void PeerConnection::post(F f) {
  // The task is mutable because the handler setters move their captured function out when it runs.
  context_->post([self = shared_from_this(), f = std::move(f)]() mutable { f(*self); });
}

void PeerConnection::addTransceiverRecvOnly() {
  post([](PeerConnection& self) {
    // Tested when the task runs, not when it is queued, as a close may stand ahead of it.
    if (self.state_ != PeerConnectionState::Closed) self.transceivers_.push_back(makeTransceiver(Direction::RecvOnly, *self.transport_));
  });
}

void PeerConnection::onLocalCandidate(std::function<void(std::optional<IceCandidate>)> f) {
  post([f = std::move(f)](PeerConnection& self) mutable { self.onCandidate_ = std::move(f); });
}

void PeerConnection::onConnectionStateChange(std::function<void(PeerConnectionState)> f) {
  post([f = std::move(f)](PeerConnection& self) mutable { self.onState_ = std::move(f); });
}

void PeerConnection::onTrack(std::function<void(std::shared_ptr<RemoteTrack>)> f) {
  post([f = std::move(f)](PeerConnection& self) mutable { self.onTrack_ = std::move(f); });
}

PeerConnectionState PeerConnection::connectionState() const {
  return context_->runSync([&] { return state_; });
}

SignalingState PeerConnection::signalingState() const {
  return context_->runSync([&] { return signaling_; });
}

std::optional<std::string> PeerConnection::currentLocalDescription() const {
  return context_->runSync([&] { return currentLocal_; });
}

std::size_t PeerConnection::sectionCount() const {
  return context_->runSync([&] { return transceivers_.size(); });
}

Result<Negotiation> PeerConnection::negotiate(const std::vector<std::shared_ptr<LocalStaticRtpTrack>>& tracks) {
  return context_->runSync([&] { return negotiateHere(tracks); });
}

std::vector<Result<Negotiation>> PeerConnection::negotiateAll(const std::vector<Request>& requests) {
  std::vector<Result<Negotiation>> results;
  if (requests.empty()) return results;
  results.reserve(requests.size());
  // Each call below runs in place once on the media thread (a connection of another media
  // thread would still get its own trip, so mixing them stays correct).
  requests.front().pc->context_->runSync([&] {
    // Each connection gets its own result, so one that is closed or fails does not stop the rest.
    for (const auto& r : requests) results.push_back(r.pc->context_->runSync([&] { return r.pc->negotiateHere(r.tracks); }));
  });
  return results;
}

// Returns before touching anything when closed, when an offer is outstanding or when there is no
// section. Otherwise it detaches, attaches and, if that changed something, writes the offer.
Result<Negotiation> PeerConnection::negotiateHere(const std::vector<std::shared_ptr<LocalStaticRtpTrack>>& tracks) {
  RTC_MEDIA_THREAD(*engine_->mux());
  if (state_ == PeerConnectionState::Closed) return Negotiation{Negotiation::Outcome::Closed, {}};
  if (signaling_ != SignalingState::Stable) return Negotiation{Negotiation::Outcome::AwaitingAnswer, {}};
  if (transceivers_.empty()) return makeError(ErrorCode::InvalidState, "teklifte hiç ses bölümü yok");
  // Before the first completed exchange an offer is due even if no track is wanted, for example
  // for a single receive-only section.
  bool changed = !currentLocal_;
  // Detaching first does not free the section for this round. Replacing the track of a lone
  // SendRecv section leaves that section RecvOnly and adds a second one for the new track, so the
  // offer has two.
  for (auto& t : transceivers_) {
    const auto track = t.sender->track();
    if (!track || std::find(tracks.begin(), tracks.end(), track) != tracks.end()) continue;
    detach(t);
    changed = true;
  }
  for (const auto& track : tracks) {
    // Skips null entries, and also a track listed twice: after the first attach, carries finds it
    // bound.
    if (!track || carries(track)) continue;
    attach(track);
    changed = true;
  }
  if (!changed) return Negotiation{Negotiation::Outcome::Unchanged, {}};
  Negotiation n{Negotiation::Outcome::Offer, writeNextOffer()};
  pendingLocal_ = n.offer;
  // Remembered because addTransceiverRecvOnly may append sections before the answer comes, and the
  // answer covers only those offered.
  offeredSections_ = transceivers_.size();
  signaling_ = SignalingState::HaveLocalOffer;
  // Once per connection, as later offers use the same transport. It has to follow writeNextOffer,
  // which assigns the mid that the candidates name.
  if (!candidatesSent_) emitCandidates();
  return n;
}

bool PeerConnection::carries(const std::shared_ptr<LocalStaticRtpTrack>& track) const {
  return std::any_of(transceivers_.begin(), transceivers_.end(), [&](const RtpTransceiver& t) { return track->boundTo(t.sender.get()); });
}

void PeerConnection::attach(std::shared_ptr<LocalStaticRtpTrack> track) {
  // A section is free when it has no track and no unanswered stop. A receive-only one qualifies
  // and becomes SendRecv below.
  auto it = std::find_if(transceivers_.begin(), transceivers_.end(),
                         [](const RtpTransceiver& t) { return !t.sender->track() && !t.stopUnanswered; });
  if (it == transceivers_.end()) {
    transceivers_.push_back(makeTransceiver(Direction::SendRecv, *transport_));
    // Fetched anew, because push_back may have moved the vector's storage.
    it = transceivers_.end() - 1;
  }
  it->direction = withSending(it->direction);
  track->bind(it->sender.get());
  // Takes the track over, so bind has to come before it.
  it->sender->setTrack(std::move(track));
  transport_->addSendStatistics(it->sender->statistics());
}

// Only for a section that has a track, which the first line dereferences. The flag set at the end
// keeps attach away until setRemoteAnswer clears it.
void PeerConnection::detach(RtpTransceiver& t) {
  t.sender->track()->unbind(t.sender.get());
  t.sender->setTrack(nullptr);
  transport_->removeSendStatistics(t.sender->statistics().get());
  t.direction = withoutSending(t.direction);
  t.stopUnanswered = true;
}

std::string PeerConnection::writeNextOffer() {
  OfferDescription d;
  d.sessionId = sessionId_;
  // The session id stays and the version rises with each offer, 1 and then 2, which tells the peer
  // that the description is a newer one of the same session.
  d.sessionVersion = sessionVersion_++;
  d.iceUfrag = transport_->ice().localUfrag();
  d.icePassword = transport_->ice().localPassword();
  d.sha256Fingerprint = cert_->sha256Fingerprint();
  d.codec = engine_->codec();
  d.sections.reserve(transceivers_.size());
  for (auto& t : transceivers_) {
    // Assigned once, counting up from "0", and kept for good. Sections are only ever appended, so
    // position and mid stay in step between offer and answer.
    if (t.mid.empty()) t.mid = std::to_string(nextMid_++);
    OfferSection s{t.mid, t.direction, false, std::nullopt};
    if (const auto& track = t.sender->track()) {
      // In SDP a "-" stands for a track that belongs to no stream.
      const std::string_view stream = track->streamId().empty() ? std::string_view("-") : track->streamId();
      s.source = OfferSource{t.sender->ssrc(), cname_, stream, track->id()};
    }
    d.sections.push_back(s);
  }
  return writeOffer(d);
}

Result<void> PeerConnection::setRemoteAnswer(const std::string& answerSdp) {
  auto answer = parseAnswer(answerSdp);
  if (!answer) return answer.hata();
  return setRemoteAnswer(std::move(*answer));
}

Result<void> PeerConnection::setRemoteAnswer(SessionAnswer answer) {
  return context_->runSync([&]() -> Result<void> {
    if (state_ == PeerConnectionState::Closed) return closedError();
    if (signaling_ != SignalingState::HaveLocalOffer) return makeError(ErrorCode::InvalidState, "bekleyen teklif yok");
    // These checks and applyAnswer come before any section is changed, so after a refused answer
    // the offer is still pending and another answer can be given.
    if (answer.sections.size() != offeredSections_)
      return makeError(ErrorCode::InvalidArgument, "yanıttaki bölüm sayısı teklifle uyuşmuyor");
    for (std::size_t i = 0; i < offeredSections_; ++i)
      if (answer.sections[i].mid != transceivers_[i].mid)
        return makeError(ErrorCode::InvalidArgument, "yanıttaki mid teklifle uyuşmuyor");
    if (auto r = transport_->applyAnswer(answer, steadyMicros()); !r) return r;
    for (std::size_t i = 0; i < offeredSections_; ++i) {
      const AnswerSection& a = answer.sections[i];
      RtpTransceiver& t = transceivers_[i];
      // The peer's own view, so sends() below asks whether the peer sends. A rejected section
      // counts as Inactive whatever direction it states.
      t.remoteDirection = a.rejected ? Direction::Inactive : a.direction;
      t.remoteSsrcs = a.ssrcs;
      t.remoteStreamId = a.streamId;
      t.remoteTrackId = a.trackId;
      // The peer stopped sending here. Ending the track tells its readers, forgetSink stops
      // delivery to it, and the reset lets onNewRemoteSource give the section a new track later.
      if (t.remoteTrack && !sends(*t.remoteDirection)) {
        t.remoteTrack->end(makeError(ErrorCode::EndOfStream, "karşı taraf göndermeyi bıraktı"));
        transport_->forgetSink(t.remoteTrack.get());
        t.remoteTrack.reset();
      }
    }
    // Every stop was made in the same step as the offer that announced it, so this answer covers
    // them all and the sections may take tracks again.
    for (std::size_t i = 0; i < offeredSections_; ++i) transceivers_[i].stopUnanswered = false;
    currentLocal_ = std::move(pendingLocal_);
    // A moved-from optional still holds a value, hence the reset.
    pendingLocal_.reset();
    signaling_ = SignalingState::Stable;
    return {};
  });
}

Result<void> PeerConnection::addIceCandidate(const IceCandidateInit& candidate) const {
  // An empty string, the usual mark for the end of candidates, passes. Searching backwards from
  // position 0 looks only at the start of the line.
  if (!candidate.candidate.empty() && candidate.candidate.rfind("candidate:", 0) != 0)
    return makeError(ErrorCode::InvalidArgument, "geçersiz aday satırı");
  return {};
}

void PeerConnection::close() {
  post([](PeerConnection& self) { self.closeOnMediaThread(); });
}

// Reached from both close and the destructor; the second run returns at the state check.
void PeerConnection::closeOnMediaThread() {
  RTC_MEDIA_THREAD(*engine_->mux());
  if (state_ == PeerConnectionState::Closed) return;
  for (auto& t : transceivers_) {
    // Unbinding comes before the transport closes, so the local tracks let go of these senders
    // first.
    if (auto track = t.sender->track()) track->unbind(t.sender.get());
    t.sender->setTrack(nullptr);
  }
  transport_->close();
  // The mux was given a plain pointer, so it has to drop it before transport_ is destroyed.
  engine_->mux()->removeTransport(transport_.get());
  endRemoteTracks();
  signaling_ = SignalingState::Closed;
  state_ = PeerConnectionState::Closed;
  // fire copies the handler into the queued callback, so clearing the handlers below does not lose
  // this last event.
  fire(onState_, state_);
  // Handlers often hold their owner; letting go of them breaks such cycles.
  onCandidate_ = nullptr;
  onState_ = nullptr;
  onTrack_ = nullptr;
}

void PeerConnection::endRemoteTracks() {
  for (auto& t : transceivers_)
    if (t.remoteTrack) t.remoteTrack->end(makeError(ErrorCode::EndOfStream, "bağlantı kapandı"));
}

void PeerConnection::emitCandidates() {
  // negotiateHere guarantees at least one section, which front() needs. All candidates name the
  // first one, since a single transport carries every section.
  candidatesSent_ = true;
  for (IceCandidate c : candidates_) {
    c.sdpMid = transceivers_.front().mid;
    c.sdpMLineIndex = 0;
    fire(onCandidate_, std::optional<IceCandidate>(std::move(c)));
  }
  // An empty optional tells the handler that no more candidates follow.
  fire(onCandidate_, std::optional<IceCandidate>());
}

// Closed is final, so a late report from the transport cannot undo it. On failure the remote
// tracks end too, as no more media will come.
void PeerConnection::onTransportState(PeerConnectionState state) {
  if (state_ == PeerConnectionState::Closed || state == state_) return;
  state_ = state;
  fire(onState_, state);
  if (state == PeerConnectionState::Failed) endRemoteTracks();
}

// Looks for the section that named the SSRC, then falls back to order. With two sending sections
// that name none, the first unknown SSRC goes to section 0, the second to section 1, and a third
// gets null. The transport asks again about a refused SSRC after the next answer.
std::shared_ptr<RtpPacketSink> PeerConnection::onNewRemoteSource(std::uint32_t ssrc) {
  auto it = std::find_if(transceivers_.begin(), transceivers_.end(), [&](const RtpTransceiver& t) {
    return std::find(t.remoteSsrcs.begin(), t.remoteSsrcs.end(), ssrc) != t.remoteSsrcs.end();
  });
  if (it == transceivers_.end())  // a peer that names no SSRCs: the first sending section without a track
    it = std::find_if(transceivers_.begin(), transceivers_.end(), [](const RtpTransceiver& t) {
      return t.remoteDirection && sends(*t.remoteDirection) && t.remoteSsrcs.empty() && !t.remoteTrack;
    });
  if (it == transceivers_.end() || !it->remoteDirection || !sends(*it->remoteDirection)) return nullptr;
  // Only the lookup by SSRC can arrive here with a track in place, as the fallback skips such
  // sections. The old track is ended and loses its packets before the new one replaces it.
  if (it->remoteTrack) {
    it->remoteTrack->end(makeError(ErrorCode::EndOfStream, "karşı taraf akışı değiştirdi"));
    transport_->forgetSink(it->remoteTrack.get());
  }
  it->remoteTrack = std::make_shared<RemoteTrack>(context_, engine_->codec(), ssrc, it->remoteStreamId, it->remoteTrackId);
  // Queued only: packets flow into the returned track without waiting for the handler to run.
  fire(onTrack_, it->remoteTrack);
  return it->remoteTrack;
}

}  // namespace rtc
