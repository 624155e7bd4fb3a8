#include "rtc/sdp/SdpOffer.h"

namespace rtc {
namespace {

std::string codecName(const std::string& mimeType) {
  const auto slash = mimeType.find('/');
  return slash == std::string::npos ? mimeType : mimeType.substr(slash + 1);
}

void writeSection(std::string& s, const OfferDescription& d, const OfferSection& m) {
  const std::string pt = std::to_string(kOpusPayloadType);
  s += "m=audio " + std::string(m.rejected ? "0" : "9") + " UDP/TLS/RTP/SAVPF " + pt + "\r\n";
  s += "c=IN IP4 0.0.0.0\r\n";
  s += "a=rtcp:9 IN IP4 0.0.0.0\r\n";
  s += "a=ice-ufrag:" + d.iceUfrag + "\r\n";
  s += "a=ice-pwd:" + d.icePassword + "\r\n";
  s += "a=fingerprint:sha-256 " + d.sha256Fingerprint + "\r\n";
  s += "a=setup:actpass\r\n";
  s += "a=mid:" + m.mid + "\r\n";
  if (!m.rejected) s += "a=extmap:" + std::to_string(kTransportCcExtensionId) + " " + kTransportCcUri + "\r\n";
  s += "a=" + std::string(toString(m.direction)) + "\r\n";
  if (m.source) s += "a=msid:" + m.source->streamId + " " + m.source->trackId + "\r\n";
  s += "a=rtcp-mux\r\n";
  s += "a=rtpmap:" + pt + " " + codecName(d.codec.mimeType) + "/" + std::to_string(d.codec.clockRate);
  if (d.codec.channels > 1) s += "/" + std::to_string(d.codec.channels);
  s += "\r\n";
  for (const auto& fb : d.codec.rtcpFeedback) s += "a=rtcp-fb:" + pt + " " + fb + "\r\n";
  if (!d.codec.fmtpLine.empty()) s += "a=fmtp:" + pt + " " + d.codec.fmtpLine + "\r\n";
  if (m.source) {
    const std::string ssrc = "a=ssrc:" + std::to_string(m.source->ssrc) + " ";
    s += ssrc + "cname:" + m.source->cname + "\r\n";
    s += ssrc + "msid:" + m.source->streamId + " " + m.source->trackId + "\r\n";
  }
}

}  // namespace

std::string writeOffer(const OfferDescription& d) {
  std::string s = "v=0\r\n";
  s += "o=- " + std::to_string(d.sessionId) + " " + std::to_string(d.sessionVersion) + " IN IP4 0.0.0.0\r\n";
  s += "s=-\r\nt=0 0\r\n";
  s += "a=group:BUNDLE";
  for (const auto& m : d.sections)
    if (!m.rejected) s += " " + m.mid;
  s += "\r\n";
  s += "a=msid-semantic: WMS *\r\n";
  s += "a=ice-lite\r\n";
  for (const auto& m : d.sections) writeSection(s, d, m);
  return s;
}

}  // namespace rtc
