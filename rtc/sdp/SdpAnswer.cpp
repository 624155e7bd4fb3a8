/*
 * Parses an SDP answer line by line into a SessionAnswer. Each m= line opens a section, and the a=
 * lines after it fill that section; transport attributes are collected across the whole text and
 * moved into the result at the end. Size limits are checked as the lines are read, and the first
 * error ends parsing with no partial result. Working values are views into the input, but what is
 * returned owns its strings.
 */
#include "rtc/sdp/SdpAnswer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <tuple>

#include "rtc/base/RtpCodecCapability.h"
#include "rtc/dtls/Certificate.h"

namespace rtc {
namespace {

template <class T>
std::optional<T> number(std::string_view s) {
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be one number: "12x", an empty string or an overflowing value gives
  // nullopt.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::pair<std::string_view, std::string_view> splitFirst(std::string_view s, char sep) {
  const auto i = s.find(sep);
  // Without a separator everything is the first part, so a flag such as "sendrecv" becomes a name
  // with an empty value.
  if (i == std::string_view::npos) return {s, {}};
  return {s.substr(0, i), s.substr(i + 1)};
}

Error overLimit(const char* what) { return makeError(ErrorCode::LimitExceeded, std::string("SDP sınırı aşıldı: ") + what); }

// The first blank-separated word of s and what follows it.
std::pair<std::string_view, std::string_view> nextWord(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return splitFirst(s, ' ');
}

// "stream track" of an msid line ("-" for no stream).
void readMsid(std::string_view value, AnswerSection& m) {
  const auto [stream, rest] = nextWord(value);
  if (stream.empty()) return;
  // "-" clears the stream id, yet the track id after it is still read.
  m.streamId = stream == "-" ? std::string() : std::string(stream);
  m.trackId = nextWord(rest).first;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative char values, hence the unsigned char parameter.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Transport attributes may sit at session or media level; the first one seen wins.
struct TransportAttributes {
  std::string ufrag, password, hash, fingerprint, setup;
};

void readTransport(std::string_view name, std::string_view value, TransportAttributes& t) {
  // Testing for empty makes the first non-empty value win, whether it stood at session or media
  // level.
  if (name == "ice-ufrag" && t.ufrag.empty()) t.ufrag = value;
  else if (name == "ice-pwd" && t.password.empty()) t.password = value;
  else if (name == "setup" && t.setup.empty()) t.setup = value;
  else if (name == "fingerprint" && t.fingerprint.empty()) {
    auto [hash, hex] = splitFirst(value, ' ');
    // Lowercased so that "SHA-256" and "sha-256" compare equal later.
    t.hash = lower(hash);
    t.fingerprint = hex;
  }
}

Result<void> readMediaAttribute(std::string_view name, std::string_view value, AnswerSection& m) {
  if (name == "mid") {
    m.mid = value;
  } else if (auto d = parseDirection(name)) {
    m.direction = *d;
  } else if (name == "msid") {
    readMsid(value, m);
  } else if (name == "ssrc") {
    auto [id, rest] = splitFirst(value, ' ');
    auto ssrc = number<std::uint32_t>(id);
    if (!ssrc) return makeError(ErrorCode::InvalidArgument, "geçersiz ssrc satırı");
    // One source usually has several ssrc lines, such as cname and msid; only distinct ids are
    // stored and counted towards the limit.
    if (std::find(m.ssrcs.begin(), m.ssrcs.end(), *ssrc) == m.ssrcs.end()) {
      if (m.ssrcs.size() == AnswerLimits::kSsrcsPerSection) return overLimit("bir bölümde çok fazla ssrc");
      m.ssrcs.push_back(*ssrc);
    }
    auto [attr, v] = splitFirst(rest, ':');
    // A fallback for answers without a media-level msid line. That line assigns unconditionally,
    // so it prevails whichever comes first.
    if (attr == "msid" && m.trackId.empty()) readMsid(v, m);
  } else if (name == "extmap") {
    const auto [idAndDirection, rest] = nextWord(value);
    if (nextWord(rest).first == kTransportCcUri) {
      // The id may carry a direction, as in "3/recvonly"; only the part before the slash is the
      // number.
      auto id = number<unsigned>(splitFirst(idAndDirection, '/').first);
      // Ids 1 to 14 are those usable in one-byte header extensions; another value leaves
      // transportCcId unchanged.
      if (id && *id >= 1 && *id <= 14) m.transportCcId = static_cast<std::uint8_t>(*id);
    }
  }
  return {};
}

// "media port proto format...", in one pass over the line.
Result<void> readMediaLine(std::string_view value, AnswerSection& m) {
  std::size_t n = 0;
  // Each step continues from the remaining view, so no list of words is built and the work stays
  // linear.
  for (auto [w, rest] = nextWord(value); !w.empty(); std::tie(w, rest) = nextWord(rest)) {
    if (++n > AnswerLimits::kMediaLineWords) return overLimit("m= satırında çok fazla sözcük");
    // Port 0 rejects the section. A port that is not a plain number, such as "9/2", yields
    // nullopt, which never equals 0, so the section stays accepted.
    if (n == 2) m.rejected = number<unsigned>(w) == 0u;
    if (n < 4) continue;
    // Formats start at the fourth word; those that are not numbers below 128 are skipped without
    // failing the answer.
    if (auto pt = number<unsigned>(w); pt && *pt < 128) m.payloadTypes.push_back(static_cast<std::uint8_t>(*pt));
  }
  if (n < 3) return makeError(ErrorCode::InvalidArgument, "geçersiz m= satırı");
  return {};
}

}  // namespace

Result<SessionAnswer> parseAnswer(std::string_view sdp) {
  if (sdp.size() > AnswerLimits::kBytes) return overLimit("SDP çok uzun");
  SessionAnswer a;
  TransportAttributes transport;
  bool sawVersion = false;
  std::size_t lines = 0, attributes = 0;
  while (!sdp.empty()) {
    if (++lines > AnswerLimits::kLines) return overLimit("çok fazla satır");
    auto [line, rest] = splitFirst(sdp, '\n');
    sdp = rest;
    // Lines may end in CRLF or a bare LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.size() < 2 || line[1] != '=') return makeError(ErrorCode::InvalidArgument, "geçersiz SDP satırı");
    const char kind = line[0];
    const std::string_view value = line.substr(2);
    if (kind == 'v') {
      sawVersion = true;
    } else if (kind == 'm') {
      if (a.sections.size() == AnswerLimits::kSections) return overLimit("çok fazla medya bölümü");
      // The attribute limit applies per section; session-level attributes are bounded by the line
      // and byte limits alone.
      attributes = 0;
      a.sections.emplace_back();
      if (auto r = readMediaLine(value, a.sections.back()); !r) return r.hata();
    } else if (kind == 'a') {
      auto [name, attrValue] = splitFirst(value, ':');
      readTransport(name, attrValue, transport);
      if (!a.sections.empty() && ++attributes > AnswerLimits::kAttributesPerSection)
        return overLimit("bir bölümde çok fazla öznitelik");
      if (!a.sections.empty())
        if (auto r = readMediaAttribute(name, attrValue, a.sections.back()); !r) return r.hata();
    }
  }
  // The v= line may stand anywhere, but it and at least one m= line are required.
  if (!sawVersion || a.sections.empty()) return makeError(ErrorCode::InvalidArgument, "SDP boş ya da eksik");
  if (transport.ufrag.empty() || transport.password.empty())
    return makeError(ErrorCode::InvalidArgument, "SDP'de ICE kimlik bilgisi yok");
  auto fp = parseFingerprint(transport.fingerprint);
  if (!fp) return makeError(ErrorCode::InvalidArgument, "SDP'de geçerli parmak izi yok");
  a.iceUfrag = std::move(transport.ufrag);
  a.icePassword = std::move(transport.password);
  a.fingerprintHash = std::move(transport.hash);
  a.fingerprint = std::move(*fp);
  a.setup = std::move(transport.setup);
  return a;
}

}  // namespace rtc
