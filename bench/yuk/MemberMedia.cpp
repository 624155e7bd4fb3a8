/*
 * Drives one member's connection in stages: renew opens a UDP socket towards the server, start
 * creates the DTLS transport and sends the first connectivity check, the first valid reply
 * nominates the path, and a finished handshake yields the SRTP sessions that sendProbe and
 * sendFlood depend on. Incoming datagrams pass from drain to handle, which sorts them into the
 * STUN, DTLS and RTP paths; probes end up in the Tally. tick has to be called regularly, since
 * repeated checks and DTLS timeouts run from it. generation_ ties queued callbacks to the socket
 * they were made for.
 */
#include "MemberMedia.h"

#include <boost/asio/post.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <ctime>

#include "Probe.h"
#include "rtc/base/ByteOrder.h"
#include "rtc/base/Random.h"
#include "rtc/base/RtpCodecCapability.h"
#include "rtc/rtp/RtpPacket.h"

namespace yuk {
namespace {

constexpr std::int64_t kCheckEveryUs = 50'000;
constexpr std::int64_t kConsentEveryUs = 2'000'000;
// Counts checks in a row without a valid reply. Before nomination they leave at least 50 ms apart,
// so the 201st, some 10 s after the first, gives up; at the consent pace that takes about 400 s.
constexpr int kChecksBeforeGivingUp = 200;
constexpr int kReceiveBuffer = 4 << 20;

std::int64_t realtimeNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

bool isDtls(std::span<const std::uint8_t> d) { return !d.empty() && d[0] >= 20 && d[0] <= 63; }

// When the kernel took the datagram in; the generator's own wake-up latency stays out of it.
std::int64_t arrivalNs(const msghdr& h) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&h); c != nullptr; c = CMSG_NXTHDR(const_cast<msghdr*>(&h), c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec t{};
      std::memcpy(&t, CMSG_DATA(c), sizeof t);
      return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
    }
  return realtimeNs();
}

}  // namespace

MemberMedia::MemberMedia(boost::asio::io_context& io, std::uint32_t index, std::shared_ptr<const rtc::Certificate> cert,
                         Tally& tally)
    : io_(io), index_(index), cert_(std::move(cert)), tally_(tally), ssrc_(rtc::randomU32()),
      tieBreaker_(rtc::randomU64()), buffers_(kBatch) {
  // The headers point into iovecs_ and buffers_, so these addresses are set once and must stay
  // put: buffers_ keeps the size given above, and the class can't be copied.
  for (std::size_t i = 0; i < kBatch; ++i) {
    iovecs_[i] = iovec{buffers_[i].data(), buffers_[i].size()};
    messages_[i].msg_hdr.msg_iov = &iovecs_[i];
    messages_[i].msg_hdr.msg_iovlen = 1;
  }
}

void MemberMedia::renew(const rtc::SessionAnswer& offer, rtc::Endpoint server, bool dtlsClient) {
  stop();
  remote_ = offer;
  ufrag_ = rtc::randomToken(8);
  password_ = rtc::randomToken(24);
  dtlsClient_ = dtlsClient;
  transportCcId_ = offer.sections.empty() ? 0 : offer.sections.front().transportCcId;
  failed_ = false;
  failure_.clear();
  using boost::asio::ip::udp;
  socket_ = std::make_unique<udp::socket>(io_, udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  socket_->non_blocking(true);
  const int fd = socket_->native_handle();
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  // Bursts of a whole room's voices must not overflow while this thread is busy elsewhere.
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof kReceiveBuffer) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  socket_->connect(udp::endpoint(boost::asio::ip::address_v4(server.ip), server.port));
  waitReadable();
}

void MemberMedia::start(std::int64_t nowUs) {
  if (!socket_ || started_) return;
  started_ = true;
  auto dtls = rtc::DtlsTransport::create(cert_, dtlsClient_ ? rtc::DtlsTransport::Role::Client
                                                            : rtc::DtlsTransport::Role::Server,
                                         [this](std::span<const std::uint8_t> d) { send(d); });
  if (!dtls) return fail(dtls.hata().message);
  dtls_ = std::move(*dtls);
  sendCheck(nowUs);
}

void MemberMedia::stop() {
  // Raised before the close: a wait that has completed but not yet run carries no error and would
  // otherwise drain the next socket. failed_ and failure_ stay until renew, so the reason can
  // still be read after a stop.
  ++generation_;
  if (socket_) socket_->close();
  socket_.reset();
  dtls_.reset();
  srtpIn_.reset();
  srtpOut_.reset();
  keys_.reset();
  floodOut_.reset();
  started_ = false;
  nominated_ = false;
  checksUnanswered_ = 0;
}

void MemberMedia::fail(std::string why) {
  if (failed_) return;
  failed_ = true;
  failure_ = std::move(why);
}

void MemberMedia::send(std::span<const std::uint8_t> data) {
  if (socket_) ::send(socket_->native_handle(), data.data(), data.size(), MSG_DONTWAIT);
}

void MemberMedia::sendCheck(std::int64_t nowUs) {
  rtc::stun::TransactionId id;
  for (std::size_t i = 0; i < id.size(); i += 4) rtc::writeU32(id.data() + i, rtc::randomU32());
  rtc::stun::StunWriter w(rtc::stun::kBindingRequest, id);
  // ICE puts the receiver's fragment first, then the sender's, and signs with the receiver's
  // password. FINGERPRINT has to come last, since it covers everything before it,
  // MESSAGE-INTEGRITY included.
  w.addText(rtc::stun::kUsername, remote_.iceUfrag + ":" + ufrag_);
  w.addU32(rtc::stun::kPriority, 0x6E7F1EFF);  // a peer-reflexive priority, as a browser would send
  w.addU64(rtc::stun::kIceControlling, tieBreaker_);
  w.addFlag(rtc::stun::kUseCandidate);
  w.addMessageIntegrity(remote_.icePassword);
  w.addFingerprint();
  send(w.bytes());
  nextCheckUs_ = nowUs + (nominated_ ? kConsentEveryUs : kCheckEveryUs);
  if (++checksUnanswered_ > kChecksBeforeGivingUp) fail("sunucu bağlantı denetimlerine yanıt vermiyor");
}

void MemberMedia::tick(std::int64_t nowUs) {
  if (!started_ || failed_) return;
  if (nowUs >= nextCheckUs_) sendCheck(nowUs);
  if (dtls_ && dtls_->state() == rtc::DtlsTransport::State::Handshaking) {
    if (auto t = dtls_->nextTimeout(); t && t->count() <= 0) {
      dtls_->handleTimeout();
      afterDtls();
    }
  }
}

void MemberMedia::waitReadable() {
  socket_->async_wait(boost::asio::ip::udp::socket::wait_read,
                      [this, g = generation_](const boost::system::error_code& ec) {
                        if (!ec && g == generation_) drain();
                      });
}

// One batch at a time: while a full room's voices pour in, the sessions and the other members
// still get their turn on the one thread.
void MemberMedia::drain() {
  // recvmmsg overwrites msg_controllen with the length it used, so it is set back to the full size
  // before each batch; otherwise a later datagram could find no room for its timestamp.
  for (std::size_t i = 0; i < kBatch; ++i) {
    messages_[i].msg_hdr.msg_control = controls_[i].data();
    messages_[i].msg_hdr.msg_controllen = controls_[i].size();
  }
  const std::uint64_t g = generation_;
  const int n = ::recvmmsg(socket_->native_handle(), messages_.data(), kBatch, MSG_DONTWAIT, nullptr);
  for (int i = 0; i < n && g == generation_; ++i) {
    const auto& m = messages_[static_cast<std::size_t>(i)];
    handle({buffers_[static_cast<std::size_t>(i)].data(), m.msg_len}, arrivalNs(m.msg_hdr));
  }
  if (g != generation_) return;
  // A full batch may have left more behind: with 33 datagrams queued, this pass takes 32 and posts
  // another, which takes the last one and goes back to waiting. An error gives n = -1, which skips
  // the loop and waits as well.
  if (n == static_cast<int>(kBatch))
    boost::asio::post(io_, [this, g] {
      if (g == generation_) drain();
    });
  else
    waitReadable();
}

void MemberMedia::handle(std::span<std::uint8_t> data, std::int64_t arrivedNs) {
  if (rtc::stun::looksLikeStun(data)) {
    handleStun(data);
  } else if (isDtls(data)) {
    if (!dtls_) return;
    dtls_->handleDatagram(data);
    afterDtls();
  } else if (srtpIn_ && rtc::isRtpOrRtcp(data) && !rtc::isRtcpPacket(data)) {
    handleRtp(data, arrivedNs);
  }
}

void MemberMedia::handleStun(std::span<const std::uint8_t> data) {
  auto msg = rtc::stun::StunMessage::parse(data);
  if (!msg || msg->type() != rtc::stun::kBindingSuccess || !msg->integrityValid(remote_.icePassword)) return;
  checksUnanswered_ = 0;
  if (nominated_) return;
  nominated_ = true;
  // As DTLS client the member opens the handshake only now that the path is known to work; as
  // server it waits for the peer's first flight to come in through handle().
  if (dtls_ && dtlsClient_) {
    dtls_->start();
    afterDtls();
  }
}

void MemberMedia::afterDtls() {
  if (dtls_->state() == rtc::DtlsTransport::State::Failed) return fail(dtls_->failure());
  // srtpOut_ doubles as the mark that the keys are in place, so later DTLS datagrams end here.
  // Below, the certificate is checked before keys are exported, and both sessions must exist
  // before either is stored, so ready() can't turn true halfway.
  if (dtls_->state() != rtc::DtlsTransport::State::Connected || srtpOut_) return;
  if (!dtls_->peerCertificateMatches(remote_.fingerprintHash, remote_.fingerprint))
    return fail("sunucunun DTLS sertifikası teklifteki parmak iziyle uyuşmuyor");
  auto keys = dtls_->exportSrtpKeys();
  if (!keys) return fail(keys.hata().message);
  auto in = rtc::SrtpSession::create(keys->profile, keys->remoteKeySalt, rtc::SrtpSession::Direction::Inbound);
  auto out = rtc::SrtpSession::create(keys->profile, keys->localKeySalt, rtc::SrtpSession::Direction::Outbound);
  if (!in || !out) return fail("SRTP kurulamadı");
  srtpIn_ = std::move(*in);
  srtpOut_ = std::move(*out);
  keys_ = *keys;
}

void MemberMedia::handleRtp(std::span<std::uint8_t> data, std::int64_t arrivedNs) {
  std::size_t len = data.size();
  if (!srtpIn_->unprotectRtp(data.data(), len)) return;
  const auto packet = data.first(len);
  const auto h = rtc::parseRtpHeader(packet, 0);
  if (!h) return;
  // The delay is arrival minus send time, both on CLOCK_REALTIME. sendFlood's filler lacks the
  // magic, so its packets are not tallied.
  if (auto p = Probe::read(packet.subspan(h->payloadOffset)))
    tally_.onProbe(index_, p->sender, p->sequence, arrivedNs - p->sentNs);
}

void MemberMedia::sendProbe(std::uint32_t sequence) {
  if (!srtpOut_ || !socket_) return;
  std::uint8_t* p = out_.data();
  std::size_t len = rtc::kRtpFixedHeader;
  p[0] = transportCcId_ != 0 ? 0x90 : 0x80;
  p[1] = rtc::kOpusPayloadType;
  rtc::writeU16(p + 2, rtpSequence_);
  rtc::writeU32(p + 4, static_cast<std::uint32_t>(rtpSequence_) * 960u);
  rtc::writeU32(p + 8, ssrc_);
  ++rtpSequence_;
  if (transportCcId_ != 0) {
    // A one-byte-header extension block: 0xBEDE, a length of one 32-bit word, then a byte with the
    // ID and the data length minus one, two bytes of sequence and one of padding. With ID 3 that
    // byte is 0x31; the sequence goes to offset 5 of the block.
    const std::uint8_t ext[] = {0xBE, 0xDE, 0, 1, static_cast<std::uint8_t>(transportCcId_ << 4 | 1), 0, 0, 0};
    std::memcpy(p + len, ext, sizeof ext);
    rtc::writeU16(p + len + 5, transportSequence_++);
    len += sizeof ext;
  }
  Probe{index_, sequence, realtimeNs()}.write(p + len);
  len += Probe::kPayloadSize;
  if (!srtpOut_->protectRtp(p, len, out_.size())) return;
  send({p, len});
}

void MemberMedia::sendFlood(int count) {
  if (!keys_ || !socket_) return;
  constexpr std::uint32_t kSsrcsPerSession = 256;
  for (int i = 0; i < count; ++i, ++floodSent_) {
    if (!floodOut_ || floodSent_ % kSsrcsPerSession == 0) {
      auto s = rtc::SrtpSession::create(keys_->profile, keys_->localKeySalt, rtc::SrtpSession::Direction::Outbound);
      if (!s) return;
      floodOut_ = std::move(*s);
    }
    std::uint8_t* p = out_.data();
    p[0] = 0x80;
    p[1] = rtc::kOpusPayloadType;
    rtc::writeU16(p + 2, static_cast<std::uint16_t>(floodSent_));
    rtc::writeU32(p + 4, floodSent_ * 960u);
    // The multiplier is odd, so modulo 2^32 each counter value gives a different SSRC, and the XOR
    // keeps them distinct: 0 gives 0x5EED0000, 1 gives 0xC0DA79B1. stop leaves floodSent_ alone,
    // so a renewal doesn't start the series again.
    rtc::writeU32(p + 8, 0x5EED0000u ^ (floodSent_ * 2654435761u));
    std::memset(p + rtc::kRtpFixedHeader, 0xAB, Probe::kPayloadSize);
    std::size_t len = rtc::kRtpFixedHeader + Probe::kPayloadSize;
    if (floodOut_->protectRtp(p, len, out_.size())) send({p, len});
  }
}

}  // namespace yuk
