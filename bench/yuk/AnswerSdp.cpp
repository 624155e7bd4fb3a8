/*
 * Builds an answer's text from the parsed offer: the session lines first, then one audio section
 * for each offered one, in the offer's order. writeAnswer picks the direction of each accepted
 * section through answerDirection, and that choice decides whether the section names the member's
 * stream and SSRC.
 */
#include "AnswerSdp.h"

#include "rtc/base/RtpCodecCapability.h"

namespace yuk {
namespace {

rtc::Direction answerDirection(rtc::Direction offered, bool ownSection) {
  // Directions are mirrored: what the server receives is what the member may send. An offered
  // SendRecv becomes SendRecv in section 0 and RecvOnly in a later one.
  const bool send = ownSection && rtc::receives(offered);
  const bool receive = rtc::sends(offered);
  if (send && receive) return rtc::Direction::SendRecv;
  if (send) return rtc::Direction::SendOnly;
  if (receive) return rtc::Direction::RecvOnly;
  return rtc::Direction::Inactive;
}

}  // namespace

std::string writeAnswer(const rtc::SessionAnswer& offer, const AnswerParams& p, std::uint64_t version) {
  const std::string pt = std::to_string(rtc::kOpusPayloadType);
  std::string s = "v=0\r\no=- " + std::to_string(p.ssrc) + " " + std::to_string(version) + " IN IP4 127.0.0.1\r\n";
  s += "s=-\r\nt=0 0\r\na=group:BUNDLE";
  // A rejected section stays out of the group yet still gets its m-line below, with port 0,
  // because an answer must match the offer's m-lines one for one.
  for (const auto& m : offer.sections)
    if (!m.rejected) s += " " + m.mid;
  s += "\r\na=msid-semantic: WMS " + p.streamId + "\r\n";
  for (std::size_t i = 0; i < offer.sections.size(); ++i) {
    const auto& m = offer.sections[i];
    const auto dir = m.rejected ? rtc::Direction::Inactive : answerDirection(m.direction, i == 0);
    s += "m=audio " + std::string(m.rejected ? "0" : "9") + " UDP/TLS/RTP/SAVPF " + pt + "\r\n";
    s += "c=IN IP4 0.0.0.0\r\na=rtcp:9 IN IP4 0.0.0.0\r\n";
    s += "a=ice-ufrag:" + p.iceUfrag + "\r\na=ice-pwd:" + p.icePassword + "\r\n";
    s += "a=fingerprint:sha-256 " + p.sha256Fingerprint + "\r\n";
    s += std::string("a=setup:") + (p.dtlsClient ? "active" : "passive") + "\r\n";
    s += "a=mid:" + m.mid + "\r\n";
    // With id 0 the line is left out; another id is repeated as offered.
    if (m.transportCcId != 0) s += "a=extmap:" + std::to_string(m.transportCcId) + " " + rtc::kTransportCcUri + "\r\n";
    s += "a=" + std::string(rtc::toString(dir)) + "\r\n";
    const bool sending = rtc::sends(dir);
    if (sending) s += "a=msid:" + p.streamId + " mic\r\n";
    s += "a=rtcp-mux\r\na=rtpmap:" + pt + " opus/48000/2\r\n";
    s += "a=rtcp-fb:" + pt + " transport-cc\r\na=fmtp:" + pt + " minptime=10;useinbandfec=1;usedtx=1\r\n";
    if (sending) {
      const std::string ssrc = "a=ssrc:" + std::to_string(p.ssrc) + " ";
      s += ssrc + "cname:" + p.cname + "\r\n" + ssrc + "msid:" + p.streamId + " mic\r\n";
    }
  }
  return s;
}

}  // namespace yuk
