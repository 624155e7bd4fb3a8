#pragma once
// The media side of one generated member, on a UDP socket of its own: the controlling ICE side
// (Binding requests with USE-CANDIDATE), DTLS in the role its answer chose, SRTP both ways, and
// one probe packet per call of sendProbe. Runs on the generator's one thread.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tally.h"
#include "rtc/base/Endpoint.h"
#include "rtc/dtls/Certificate.h"
#include "rtc/dtls/DtlsTransport.h"
#include "rtc/sdp/SdpAnswer.h"
#include "rtc/srtp/SrtpSession.h"
#include "rtc/stun/StunMessage.h"

namespace yuk {

class MemberMedia {
 public:
  MemberMedia(boost::asio::io_context& io, std::uint32_t index, std::shared_ptr<const rtc::Certificate> cert,
              Tally& tally);
  MemberMedia(const MemberMedia&) = delete;
  MemberMedia& operator=(const MemberMedia&) = delete;

  // A new connection of the server (its credentials changed): a fresh socket and credentials.
  void renew(const rtc::SessionAnswer& offer, rtc::Endpoint server, bool dtlsClient);
  // After the answer has gone out: the checks begin.
  void start(std::int64_t nowUs);
  void stop();

  bool ready() const { return srtpOut_ != nullptr; }
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  const std::string& ufrag() const { return ufrag_; }
  const std::string& password() const { return password_; }
  std::uint32_t ssrc() const { return ssrc_; }
  const std::string& remoteUfrag() const { return remote_.iceUfrag; }
  const rtc::Certificate& certificate() const { return *cert_; }

  void sendProbe(std::uint32_t sequence);
  // A hostile member: `count` authenticated packets, each from an SSRC never used before.
  void sendFlood(int count);
  // Check retransmissions, consent, DTLS timers.
  void tick(std::int64_t nowUs);

 private:
  static constexpr std::size_t kBatch = 32;
  static constexpr std::size_t kBufferSize = 1600;

  void waitReadable();
  void drain();
  void handle(std::span<std::uint8_t> data, std::int64_t arrivedNs);
  void handleStun(std::span<const std::uint8_t> data);
  void handleRtp(std::span<std::uint8_t> data, std::int64_t arrivedNs);
  void sendCheck(std::int64_t nowUs);
  void afterDtls();
  void fail(std::string why);
  void send(std::span<const std::uint8_t> data);

  boost::asio::io_context& io_;
  std::uint32_t index_;
  std::shared_ptr<const rtc::Certificate> cert_;
  Tally& tally_;
  std::uint32_t ssrc_;
  std::uint64_t tieBreaker_;

  std::unique_ptr<boost::asio::ip::udp::socket> socket_;
  std::uint64_t generation_ = 0;  // of the socket; what waits for an older one is dropped
  rtc::SessionAnswer remote_;
  std::string ufrag_;
  std::string password_;
  bool dtlsClient_ = true;
  std::uint8_t transportCcId_ = 0;
  bool started_ = false;
  bool nominated_ = false;
  std::int64_t nextCheckUs_ = 0;
  int checksUnanswered_ = 0;
  std::unique_ptr<rtc::DtlsTransport> dtls_;
  std::unique_ptr<rtc::SrtpSession> srtpIn_;
  std::unique_ptr<rtc::SrtpSession> srtpOut_;
  // The flood's own sessions, renewed now and then: one sender keeps a stream per SSRC.
  std::optional<rtc::SrtpKeyMaterial> keys_;
  std::unique_ptr<rtc::SrtpSession> floodOut_;
  std::uint32_t floodSent_ = 0;
  std::uint16_t rtpSequence_ = 0;
  std::uint16_t transportSequence_ = 0;
  bool failed_ = false;
  std::string failure_;

  std::vector<std::array<std::uint8_t, kBufferSize>> buffers_;
  std::array<mmsghdr, kBatch> messages_{};
  std::array<iovec, kBatch> iovecs_{};
  std::array<std::array<char, 64>, kBatch> controls_{};
  std::array<std::uint8_t, 256 + rtc::kSrtpMaxTrailer> out_{};
};

}  // namespace yuk
