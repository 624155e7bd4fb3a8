/*
 * Writes the SDP offer: a session part, then one audio section per entry in the description. All
 * sections repeat the same transport credentials and codec, because the accepted ones are bundled
 * onto one transport. Text is appended to a single string through put and line, so the order of
 * calls is the order of the output.
 */
#include "rtc/sdp/SdpOffer.h"

#include <charconv>
#include <concepts>
#include <string_view>

namespace rtc {
namespace {

// A section is about 600 bytes; one buffer of the whole offer's size is the only allocation.
constexpr std::size_t kSessionBytes = 256;
constexpr std::size_t kSectionBytes = 640;

void put(std::string& s, std::string_view v) { s += v; }

template <std::integral T>
void put(std::string& s, T v) {
  // The longest 64-bit value takes 20 characters, so to_chars cannot run out of room. It adds no
  // terminator, hence the explicit end.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  s.append(digits, end);
}

// One line: its parts in order, then CRLF.
template <class... Parts>
void line(std::string& s, const Parts&... parts) {
  (put(s, parts), ...);
  s += "\r\n";
}

std::string_view codecName(std::string_view mimeType) {
  // "audio/opus" gives "opus"; a name without a slash is used whole.
  const auto slash = mimeType.find('/');
  return slash == std::string_view::npos ? mimeType : mimeType.substr(slash + 1);
}

void writeSection(std::string& s, const OfferDescription& d, const OfferSection& m) {
  const unsigned pt = kOpusPayloadType;
  // Port 0 marks the section as rejected. Port 9 is a placeholder, as ICE supplies the real
  // address.
  line(s, "m=audio ", m.rejected ? "0" : "9", " UDP/TLS/RTP/SAVPF ", pt);
  line(s, "c=IN IP4 0.0.0.0");
  line(s, "a=rtcp:9 IN IP4 0.0.0.0");
  line(s, "a=ice-ufrag:", d.iceUfrag);
  line(s, "a=ice-pwd:", d.icePassword);
  line(s, "a=fingerprint:sha-256 ", d.sha256Fingerprint);
  // Leaves the choice of DTLS role to the answering side.
  line(s, "a=setup:actpass");
  line(s, "a=mid:", m.mid);
  if (!m.rejected) line(s, "a=extmap:", unsigned{kTransportCcExtensionId}, " ", kTransportCcUri);
  line(s, "a=", toString(m.direction));
  if (m.source) line(s, "a=msid:", m.source->streamId, " ", m.source->trackId);
  line(s, "a=rtcp-mux");
  put(s, "a=rtpmap:");
  put(s, pt);
  put(s, " ");
  put(s, codecName(d.codec.mimeType));
  put(s, "/");
  put(s, d.codec.clockRate);
  // Produces "48000/2" for stereo; a single channel is the default and is left out.
  if (d.codec.channels > 1) put(s, "/"), put(s, d.codec.channels);
  s += "\r\n";
  for (const auto& fb : d.codec.rtcpFeedback) line(s, "a=rtcp-fb:", pt, " ", fb);
  if (!d.codec.fmtpLine.empty()) line(s, "a=fmtp:", pt, " ", d.codec.fmtpLine);
  if (m.source) {
    line(s, "a=ssrc:", m.source->ssrc, " cname:", m.source->cname);
    // Repeats the msid at source level, for peers that read it there.
    line(s, "a=ssrc:", m.source->ssrc, " msid:", m.source->streamId, " ", m.source->trackId);
  }
}

}  // namespace

std::string writeOffer(const OfferDescription& d) {
  std::string s;
  // An estimate, not a limit: longer ids or codec parameters just make the string grow.
  s.reserve(kSessionBytes + d.sections.size() * kSectionBytes);
  line(s, "v=0");
  line(s, "o=- ", d.sessionId, " ", d.sessionVersion, " IN IP4 0.0.0.0");
  line(s, "s=-");
  line(s, "t=0 0");
  put(s, "a=group:BUNDLE");
  // Rejected sections stay out of the bundle but are still written below, since an answer matches
  // sections by position.
  for (const auto& m : d.sections)
    if (!m.rejected) put(s, " "), put(s, m.mid);
  s += "\r\n";
  line(s, "a=msid-semantic: WMS *");
  line(s, "a=ice-lite");
  for (const auto& m : d.sections) writeSection(s, d, m);
  return s;
}

}  // namespace rtc
