/*
 * Carries one connection's traffic over a shared datagram sink. STUN requests choose the peer's
 * address, a DTLS handshake over that address yields keys, and the two SRTP sessions made from
 * them open the media path. Arriving datagrams are sorted into DTLS, RTCP and RTP, while outgoing
 * media, reports and feedback leave for the one selected address. The answer, the nomination and
 * the handshake can finish in different orders, so updateState derives the connection state from
 * the flags and times they leave behind. Callers pass the time in, and onTick has to run regularly
 * for timers, reports and timeouts to work.
 */
#include "rtc/MediaTransport.h"

#include <algorithm>
#include <chrono>

#include "rtc/base/Random.h"
#include "rtc/base/RtpCodecCapability.h"
#include "rtc/rtcp/RtcpPacket.h"

namespace rtc {
namespace {

constexpr std::int64_t kReportIntervalUs = 1'000'000;
constexpr std::int64_t kFeedbackIntervalUs = 100'000;

// Wall-clock time, which sender reports need beside the callers' nowUs. It can jump, so no
// interval here is measured with it.
std::int64_t unixMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// RTP and RTCP carry version 2 in the top two bits, so their first byte is at least 128 and cannot
// fall into this range.
bool isDtls(std::span<const std::uint8_t> d) { return !d.empty() && d[0] >= 20 && d[0] <= 63; }

}  // namespace

MediaTransport::MediaTransport(DatagramSink& sink, std::shared_ptr<const Certificate> cert, TransportObserver& observer)
    : sink_(sink), cert_(std::move(cert)), observer_(observer), rtcpSsrc_(randomU32()) {
  outbound_.reserve(16);
}

MediaTransport::~MediaTransport() = default;

// Only the first answer sets the transport up. A later one must repeat the same fingerprint and
// hash, and then does no more than raise answers_, which lets handleRtp offer unclaimed SSRCs to
// the observer again.
Result<void> MediaTransport::applyAnswer(const SessionAnswer& a, std::int64_t nowUs) {
  if (answered_) {
    if (a.fingerprint != fingerprint_ || a.fingerprintHash != fingerprintHash_)
      return makeError(ErrorCode::InvalidArgument, "yanıttaki DTLS parmak izi değişmiş");
    ++answers_;
    return {};
  }
  ++answers_;
  // The sections share one transport, so one extension id serves them all: with ids 0, 3 and 5 in
  // accepted sections the last non-zero one, 5, stays.
  for (const auto& m : a.sections)
    if (!m.rejected && m.transportCcId != 0) transportCcId_ = m.transportCcId;
  answered_ = true;
  answeredAtUs_ = nowUs;
  fingerprintHash_ = a.fingerprintHash;
  fingerprint_ = a.fingerprint;
  // The answerer picks: "active" makes us the DTLS server, "passive" the client.
  ensureDtls(a.setup == "passive" ? DtlsTransport::Role::Client : DtlsTransport::Role::Server);
  // A peer that began the handshake before its answer arrived may already be connected.
  // Verification was held back for want of a fingerprint, and this call completes it.
  afterDtlsStep(nowUs);
  updateState(nowUs);
  return {};
}

// A response goes out whenever the agent made one, even to a request that is not valid, but only a
// valid one renews consent and returns true.
bool MediaTransport::handleStun(const stun::StunMessage& request, const Endpoint& from, std::int64_t nowUs) {
  if (closed_ || failed_) return false;
  auto result = ice_.handleRequest(request, from);
  if (result.response) sink_.sendDatagram(result.response->bytes(), from);
  if (!result.valid) return false;
  anyCheck_ = true;
  lastConsentUs_ = nowUs;
  lastReceivedUs_ = nowUs;
  // Until media flows, checks steer it (the first nomination at once). After that one check
  // proves nothing, as it can be replayed from any address: an address gets the media by sending
  // authenticated media (handleRtp, handleRtcp).
  if (!srtpIn_ && (result.nominated || !nominated_)) selected_ = from;
  // Nomination is latched once. A DTLS client that was created earlier is still unstarted and
  // begins here; if the answer comes after the nomination, ensureDtls starts it instead.
  if (result.nominated && !nominated_) {
    nominated_ = true;
    if (dtls_ && dtls_->role() == DtlsTransport::Role::Client) {
      dtls_->start();
      afterDtlsStep(nowUs);
    }
  }
  updateState(nowUs);
  return true;
}

void MediaTransport::handleDatagram(std::span<std::uint8_t> data, const Endpoint& from, std::int64_t nowUs) {
  if (closed_ || failed_) return;
  // Noted before the rate limit, so a peer whose excess is being cut still counts as heard from.
  lastReceivedUs_ = nowUs;
  // One media thread serves every connection: a peer's excess goes before it costs a decryption.
  if (!arrivals_.take(nowUs)) {
    ++drops_.overRate;
    return;
  }
  if (isDtls(data)) {
    // A ClientHello before the answer means the peer took the client role.
    ensureDtls(DtlsTransport::Role::Server);
    dtls_->handleDatagram(data);
    afterDtlsStep(nowUs);
  } else if (srtpIn_ && isRtcpPacket(data)) {
    // RTCP and RTP share the socket and the version bits, so the narrower test has to come first.
    handleRtcp(data, from, nowUs);
  } else if (srtpIn_ && isRtpOrRtcp(data)) {
    handleRtp(data, from, nowUs);
  }
  // A datagram that passed the rate limit ends Disconnected at once instead of at the next tick,
  // unless consent has run out meanwhile.
  if (state_ == PeerConnectionState::Disconnected) updateState(nowUs);
}

// The first call decides the role; later calls change nothing, whatever role they ask for.
void MediaTransport::ensureDtls(DtlsTransport::Role role) {
  if (dtls_) return;
  // The address is looked up for each datagram, so the handshake follows selected_ when it moves.
  // Without an address the datagram is dropped.
  auto t = DtlsTransport::create(cert_, role, [this](std::span<const std::uint8_t> d) {
    if (selected_) sink_.sendDatagram(d, *selected_);
  });
  if (!t) {
    fail();
    return;
  }
  dtls_ = std::move(*t);
  if (role == DtlsTransport::Role::Client && nominated_) dtls_->start();
}

// To be called after each step that may move the handshake: a start, incoming data, a timeout or
// the answer. It rearms the timer and, once the handshake is complete and the answer known, checks
// the peer and starts SRTP.
void MediaTransport::afterDtlsStep(std::int64_t nowUs) {
  if (!dtls_) return;
  if (dtls_->state() == DtlsTransport::State::Failed) {
    fail();
    return;
  }
  // The timeout is in milliseconds: 50 at nowUs 2,000,000 gives 2,050,000. Zero means no timer,
  // which onTick tests for.
  if (auto t = dtls_->nextTimeout()) dtlsTimerAtUs_ = nowUs + t->count() * 1000;
  else dtlsTimerAtUs_ = 0;
  if (dtls_->state() != DtlsTransport::State::Connected || dtlsVerified_ || !answered_) return;
  // Only a peer holding the key behind the answer's fingerprint gets SRTP keys.
  if (!dtls_->peerCertificateMatches(fingerprintHash_, fingerprint_)) {
    fail();
    return;
  }
  // Keeps later DTLS datagrams from replacing the SRTP sessions in use with new ones.
  dtlsVerified_ = true;
  auto keys = dtls_->exportSrtpKeys();
  if (!keys || !startSrtp(*keys)) {
    fail();
    return;
  }
  updateState(nowUs);
}

Result<void> MediaTransport::startSrtp(const SrtpKeyMaterial& keys) {
  auto in = SrtpSession::create(keys.profile, keys.remoteKeySalt, SrtpSession::Direction::Inbound);
  if (!in) return in.hata();
  auto out = SrtpSession::create(keys.profile, keys.localKeySalt, SrtpSession::Direction::Outbound);
  if (!out) return out.hata();
  // Stored only when both sessions exist, as other methods take srtpIn_ alone as the sign that
  // keys are ready.
  srtpIn_ = std::move(*in);
  srtpOut_ = std::move(*out);
  return {};
}

// Sets by hand what a nomination and a verified handshake would. Without a check or an answer,
// neither failure timeout in updateState runs.
Result<void> MediaTransport::startSrtpForTest(const SrtpKeyMaterial& keys, const Endpoint& remote) {
  selected_ = remote;
  nominated_ = true;
  dtlsVerified_ = true;
  transportCcId_ = kTransportCcExtensionId;
  return startSrtp(keys);
}

// The cheap limits come first. The address, feedback, stream table and statistics change only for
// a packet that has decrypted and parsed.
void MediaTransport::handleRtp(std::span<std::uint8_t> data, const Endpoint& from, std::int64_t nowUs) {
  if (data.size() < kRtpFixedHeader) return;
  // Both before the decryption, as the packet rate is: what passes is forwarded to every member.
  if (data.size() > kMaxRtpBytes) {
    ++drops_.oversized;
    return;
  }
  // Counts the datagram as it arrived, header and tag included: a full burst of 80,000 bytes
  // passes 57 packets of the largest size, 1,400 bytes, at once.
  if (!rtpBytes_.take(nowUs, static_cast<std::int64_t>(data.size()))) {
    ++drops_.overByteRate;
    return;
  }
  // Read straight from bytes 8 to 11, before any parsing, which is why short datagrams had to go
  // first.
  const std::uint32_t ssrc = readU32(data.data() + 8);
  auto* stream = inbound_.find(ssrc);
  if (!stream && !inbound_.hasRoom()) {
    ++drops_.refusedSsrc;
    return;
  }
  std::size_t len = data.size();
  if (!srtpIn_->unprotectRtp(data.data(), len)) return;
  const auto packet = data.first(len);
  const auto h = parseRtpHeader(packet, transportCcId_);
  if (!h) return;
  // Fresh and authentic (replays do not decrypt): wherever it came from, the peer is there now.
  selected_ = from;
  if (h->transportSequence) feedback_.onPacket(*h->transportSequence, nowUs);
  if (!stream) {
    const auto [added, displaced] = inbound_.add(ssrc, nowUs);
    // The SRTP session keeps state for each SSRC too, so it has to forget a source that the table
    // turned away or displaced.
    if (!added) return srtpIn_->forgetRtpStream(ssrc);
    if (displaced) srtpIn_->forgetRtpStream(*displaced);
    stream = added;
  }
  // Asked once per answer: a later answer may take an SSRC that an earlier one did not.
  if (!stream->sink && stream->askedInAnswer != answers_) {
    stream->askedInAnswer = answers_;
    stream->sink = observer_.onNewRemoteSource(ssrc);
  }
  // A stream without a sink stays in the table and is counted, but its packets go nowhere and
  // sendReports leaves it out.
  stream->lastUs = nowUs;
  stream->stats.onPacket(h->sequence, h->timestamp, nowUs);
  if (stream->sink) stream->sink->deliver(packet, *h);
}

void MediaTransport::handleRtcp(std::span<std::uint8_t> data, const Endpoint& from, std::int64_t nowUs) {
  std::size_t len = data.size();
  if (!srtpIn_->unprotectRtcp(data.data(), len)) return;
  selected_ = from;  // as for RTP: a peer that only listens still reports
  forEachRtcp(data.first(len), [&](const RtcpView& v) {
    // The fixed part of a sender report after its header: SSRC 4 bytes, NTP time 8, RTP time 4,
    // packet and byte counts 4 each, 24 in all. A report for an unknown SSRC creates no stream.
    if (v.type != kRtcpSenderReport || v.body.size() < 24) return;
    const std::uint32_t ssrc = readU32(v.body.data());
    const std::uint64_t ntp = (std::uint64_t{readU32(v.body.data() + 4)} << 32) | readU32(v.body.data() + 8);
    if (auto* s = inbound_.find(ssrc)) s->stats.onSenderReport(ntp, nowUs);
  });
}

void MediaTransport::onTick(std::int64_t nowUs) {
  if (closed_) return;
  if (dtls_ && dtlsTimerAtUs_ != 0 && nowUs >= dtlsTimerAtUs_) {
    dtls_->handleTimeout();
    afterDtlsStep(nowUs);
  }
  // Runs before any sending, because it can fail the connection; the next line then stops the
  // tick.
  updateState(nowUs);
  if (!srtpOut_ || !selected_ || failed_) return;
  if (nowUs >= nextFeedbackUs_) {
    nextFeedbackUs_ = nowUs + kFeedbackIntervalUs;
    sendTransportFeedback();
  }
  if (nowUs >= nextReportUs_) {
    // Randomised around the interval so that many connections do not report in step.
    nextReportUs_ = nowUs + kReportIntervalUs / 2 + randomU32() % kReportIntervalUs;
    sendReports(nowUs);
  }
}

// Relies on onTick having checked srtpOut_ and selected_. Protection makes the packet longer, for
// which the builders leave kSrtpMaxTrailer bytes free at the end of rtcpOut_.
void MediaTransport::sendRtcp(std::size_t length) {
  if (length == 0 || !srtpOut_->protectRtcp(rtcpOut_.data(), length, rtcpOut_.size())) return;
  sink_.sendDatagram({rtcpOut_.data(), length}, *selected_);
}

void MediaTransport::sendReports(std::int64_t nowUs) {
  const std::int64_t unixUs = unixMicros();
  std::span<std::uint8_t> out(rtcpOut_.data(), rtcpOut_.size() - kSrtpMaxTrailer);
  std::size_t len = 0;
  for (const auto& s : outbound_)
    if (s->hasSent()) len += writeSenderReport(out.subspan(len), s->ssrc(), s->senderInfo(nowUs, unixUs));
  std::array<ReportBlock, 8> blocks;
  std::size_t n = 0;
  for (auto& in : inbound_.all())
    if (in.sink && in.stats.hasPackets() && n < blocks.size()) blocks[n++] = in.stats.reportBlock(in.ssrc, nowUs);
  // A compound packet must start with a report; an RR without blocks does when nothing else does.
  if (n > 0 || len == 0) len += writeReceiverReport(out.subspan(len), rtcpSsrc_, {blocks.data(), n});
  sendRtcp(len);
}

// One sequence runs across all of the peer's streams, so the first stream stands for them as the
// media source. With nothing to report, the leading empty receiver report is not sent either.
void MediaTransport::sendTransportFeedback() {
  if (inbound_.empty()) return;
  std::span<std::uint8_t> out(rtcpOut_.data(), rtcpOut_.size() - kSrtpMaxTrailer);
  std::size_t len = writeReceiverReport(out, rtcpSsrc_, {});
  const std::size_t fb = feedback_.build(rtcpSsrc_, inbound_.all().front().ssrc, out.subspan(len));
  if (fb == 0) return;
  sendRtcp(len + fb);
}

bool MediaTransport::sendRtp(std::uint32_t ssrc, std::span<const std::uint8_t> packet, const RtpHeader& h) {
  if (!srtpOut_ || !selected_ || closed_ || failed_) return false;
  const RtpRestamp r{ssrc, kOpusPayloadType, transportCcId_, transportSequence_};
  // The restamped copy goes to out_ and the caller's packet stays as it was, so it can be sent to
  // other receivers too.
  std::size_t len = restampRtp(packet, h, r, {out_.data(), out_.size() - kSrtpMaxTrailer});
  if (len == 0 || !srtpOut_->protectRtp(out_.data(), len, out_.size())) return false;
  // Shared by all outgoing streams and raised only after protection succeeded, so a packet that
  // could not go leaves no gap that looks like loss. It wraps from 65,535 to 0.
  ++transportSequence_;
  sink_.sendDatagram({out_.data(), len}, *selected_);
  return true;
}

void MediaTransport::addSendStatistics(std::shared_ptr<const SendStatistics> s) {
  if (std::find(outbound_.begin(), outbound_.end(), s) == outbound_.end()) outbound_.push_back(std::move(s));
}

void MediaTransport::removeSendStatistics(const SendStatistics* s) {
  std::erase_if(outbound_, [s](const auto& e) { return e.get() == s; });
}

void MediaTransport::forgetSink(const RtpPacketSink* sink) { inbound_.forgetSink(sink); }

// The order of the cases is the rule: closed and failed are final, and lost consent outranks
// silence. With the last valid check at 10,000,000 the connection fails from 40,000,001 on,
// however much media still arrives. Without any check, the same 30 seconds run from the first
// answer.
void MediaTransport::updateState(std::int64_t nowUs) {
  PeerConnectionState next;
  if (closed_) {
    next = PeerConnectionState::Closed;
  } else if (failed_) {
    next = PeerConnectionState::Failed;
  } else if ((anyCheck_ && nowUs - lastConsentUs_ > kFailedAfterUs) ||
             (answered_ && !anyCheck_ && nowUs - answeredAtUs_ > kFailedAfterUs)) {
    fail();
    return;
  } else if (everConnected_ || (nominated_ && srtpIn_)) {
    everConnected_ = true;
    next = nowUs - lastReceivedUs_ > kDisconnectedAfterUs ? PeerConnectionState::Disconnected
                                                          : PeerConnectionState::Connected;
  } else if (answered_ || anyCheck_) {
    next = PeerConnectionState::Connecting;
  } else {
    next = PeerConnectionState::New;
  }
  if (next == state_) return;
  state_ = next;
  observer_.onTransportState(next);
}

// Final, as nothing clears failed_. Only the first call tells the observer.
void MediaTransport::fail() {
  if (failed_ || closed_) return;
  failed_ = true;
  state_ = PeerConnectionState::Failed;
  observer_.onTransportState(state_);
}

// Does not call the observer: PeerConnection closes the transport itself and reports Closed on its
// own.
void MediaTransport::close() {
  if (closed_) return;
  closed_ = true;
  state_ = PeerConnectionState::Closed;
  inbound_.clear();
  outbound_.clear();
}

}  // namespace rtc
