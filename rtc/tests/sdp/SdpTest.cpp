/*
 * Checks both halves of the SDP exchange: the text written for an offer, and what is read out of
 * an answer. Offer lines are counted in the output, so a missing line and a repeated one both
 * fail. The answer tests start from one browser-style text and change a single spot per case,
 * which ties each expected error to that change. Size cases are computed from AnswerLimits, so
 * they move along when a limit is changed there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "rtc/sdp/SdpAnswer.h"
#include "rtc/tests/CountOf.h"
#include "rtc/sdp/SdpOffer.h"

namespace rtc {
namespace {

using testing::countOf;

// The two sections differ on purpose: the first only receives and has no source, the second sends
// one. Lines tied to a source can therefore be expected exactly once.
OfferDescription twoSections() {
  OfferDescription d;
  d.sessionId = 42;
  d.sessionVersion = 3;
  d.iceUfrag = "ufragufragufrag1";
  d.icePassword = "passwordpasswordpasswordpassword";
  d.sha256Fingerprint = "AA:BB";
  d.codec = opusCodec();
  d.sections.push_back({"0", Direction::RecvOnly, false, std::nullopt});
  d.sections.push_back({"1", Direction::SendRecv, false, OfferSource{1234, "cn", "stream1", "a-stream1"}});
  return d;
}

TEST(SdpOffer, IsAnIceLiteBundleWithOpusOnly) {
  const std::string s = writeOffer(twoSections());
  // These lines belong to the whole session or to just one of the two sections, hence one
  // occurrence each.
  for (const char* line : {"a=group:BUNDLE 0 1\r\n", "a=ice-lite\r\n", "o=- 42 3 IN IP4 0.0.0.0\r\n",
                           "a=msid:stream1 a-stream1\r\n", "a=ssrc:1234 cname:cn\r\n",
                           "a=ssrc:1234 msid:stream1 a-stream1\r\n", "a=recvonly\r\n", "a=sendrecv\r\n"})
    EXPECT_EQ(countOf(s, line), 1u) << line;
  // These are repeated in both media sections, so each must occur twice.
  for (const char* line : {"m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", "a=rtpmap:111 opus/48000/2\r\n",
                           "a=fmtp:111 minptime=10;useinbandfec=1;usedtx=1\r\n", "a=rtcp-fb:111 transport-cc\r\n",
                           "a=rtcp-mux\r\n", "a=setup:actpass\r\n", "a=fingerprint:sha-256 AA:BB\r\n",
                           "a=extmap:3 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n",
                           "a=ice-ufrag:ufragufragufrag1\r\n"})
    EXPECT_EQ(countOf(s, line), 2u) << line;
  EXPECT_EQ(countOf(s, "a=rtpmap:"), 2u);  // no other codec
  EXPECT_TRUE(std::regex_search(s, std::regex("^v=0\r\n")));
  // As many line feeds as CR LF pairs means that no line ends in a bare LF.
  EXPECT_EQ(countOf(s, "\n"), countOf(s, "\r\n"));
}

// The second section carries no ICE credentials, fingerprint or setup, so a bundled answer has to
// be accepted with these in the first section alone. The hash name is in capitals to show that it
// is turned into lower case.
const char* kChromeLikeAnswer =
    "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0 1\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:pEer\r\na=ice-pwd:peerpasswordpeerpassword\r\n"
    "a=fingerprint:SHA-256 0A:1B\r\na=setup:active\r\na=mid:0\r\n"
    "a=extmap:5 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n"
    "a=sendonly\r\na=msid:mic-stream mic-track\r\na=rtcp-mux\r\na=rtpmap:111 opus/48000/2\r\n"
    "a=ssrc:777 cname:x\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:1\r\na=recvonly\r\na=rtcp-mux\r\n";

TEST(SdpAnswer, ReadsWhatTheConnectionNeeds) {
  auto a = parseAnswer(kChromeLikeAnswer);
  ASSERT_TRUE(a) << a.hata().message;
  EXPECT_EQ(a->iceUfrag, "pEer");
  EXPECT_EQ(a->icePassword, "peerpasswordpeerpassword");
  EXPECT_EQ(a->fingerprintHash, "sha-256");
  EXPECT_EQ(a->fingerprint, (std::vector<std::uint8_t>{0x0A, 0x1B}));
  EXPECT_EQ(a->setup, "active");
  ASSERT_EQ(a->sections.size(), 2u);
  EXPECT_EQ(a->sections[0].mid, "0");
  EXPECT_EQ(a->sections[0].direction, Direction::SendOnly);
  EXPECT_EQ(a->sections[0].ssrcs, std::vector<std::uint32_t>{777});
  EXPECT_EQ(a->sections[0].streamId, "mic-stream");
  // The id is the one the answer states, 5, although the offers written here propose 3.
  EXPECT_EQ(a->sections[0].transportCcId, 5);
  EXPECT_EQ(a->sections[1].direction, Direction::RecvOnly);
  EXPECT_TRUE(a->sections[1].ssrcs.empty());
}

// An answer with `n` copies of `line` added to its first section.
std::string withLines(const std::string& line, std::size_t n) {
  std::string s = kChromeLikeAnswer;
  std::string extra;
  for (std::size_t i = 0; i < n; ++i) extra += line;
  // The added lines go in front of the first section's mid line, and so count towards that
  // section's limits.
  return s.insert(s.find("a=mid:0\r\n"), extra);
}

// An m-line of `words` words in all.
std::string mediaLineOf(std::size_t words) {
  // These are already three words, which is why the loop starts at 3: mediaLineOf(4) adds one
  // payload type. The modulo keeps the numbers within 0 to 127, the range of an RTP payload type.
  std::string m = "m=audio 9 UDP/TLS/RTP/SAVPF";
  for (std::size_t i = 3; i < words; ++i) m += " " + std::to_string(i % 128);
  return m;
}

TEST(SdpAnswer, EdgeCasesAndBounds) {
  const std::string good = kChromeLikeAnswer;
  // Replaces the first match only. To reach the second section the text to replace must run on to
  // its a=mid:1. A text that does not occur makes std::string::replace throw, so a stale case
  // cannot pass unnoticed.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string firstMediaLine = "m=audio 9 UDP/TLS/RTP/SAVPF 111";
  std::string sections = good;
  // The base text already has two sections, so counting from 2 ends at exactly kSections.
  for (std::size_t n = 2; n < AnswerLimits::kSections; ++n) sections += "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:x\r\n";
  std::string ssrcs;
  // The loop includes the limit itself and so writes one distinct SSRC more than allowed, besides
  // the 777 already there.
  for (std::size_t i = 0; i <= AnswerLimits::kSsrcsPerSection; ++i) ssrcs += "a=ssrc:" + std::to_string(1000 + i) + " cname:x\r\n";
  // An empty optional stands for an answer that must parse.
  constexpr std::optional<ErrorCode> kOk;
  constexpr auto kBad = ErrorCode::InvalidArgument;
  constexpr auto kOver = ErrorCode::LimitExceeded;
  struct Case {
    const char* name;
    std::string sdp;
    std::optional<ErrorCode> error;
  };
  // The checks after the loop pick cases 9 to 12 by index, so new cases belong behind those or the
  // indices must be moved. The attribute cases subtract 11 because the first section already has
  // eleven a= lines: adding the limit less 11 lands on the bound, adding one more goes over it.
  const std::vector<Case> cases = {
      {"empty", "", kBad},
      {"no media", "v=0\r\ns=-\r\n", kBad},
      {"no fingerprint", replaced("a=fingerprint:SHA-256 0A:1B\r\n", ""), kBad},
      {"bad fingerprint", replaced("0A:1B", "0A:1"), kBad},
      {"no password", replaced("a=ice-pwd:peerpasswordpeerpassword\r\n", ""), kBad},
      {"garbage line", replaced("s=-\r\n", "garbage\r\n"), kBad},
      {"bad ssrc", replaced("a=ssrc:777", "a=ssrc:x"), kBad},
      {"short m-line", replaced("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:1", "m=audio 9\r\na=mid:1"), kBad},
      {"LF only", std::regex_replace(good, std::regex("\r\n"), "\n"), kOk},
      {"rejected section", replaced("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:1",
                                    "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:1"), kOk},
      {"no stream", replaced("a=msid:mic-stream", "a=msid:-"), kOk},
      // Bounds: the most a browser could write passes, one more is refused.
      {"blanks around m-line words", replaced(firstMediaLine, "m=audio  9 UDP/TLS/RTP/SAVPF   111 "), kOk},
      {"every payload type", replaced(firstMediaLine, mediaLineOf(AnswerLimits::kMediaLineWords)), kOk},
      {"m-line word over", replaced(firstMediaLine, mediaLineOf(AnswerLimits::kMediaLineWords + 1)), kOver},
      {"32,000-word m-line (64 KB)", replaced(firstMediaLine, mediaLineOf(32'000)), kOver},
      {"one SSRC named often", withLines("a=ssrc:777 label:x\r\n", AnswerLimits::kSsrcsPerSection * 4), kOk},
      {"SSRC over", withLines(ssrcs, 1), kOver},
      {"attributes at the bound", withLines("a=rtcp-mux\r\n", AnswerLimits::kAttributesPerSection - 11), kOk},
      {"attribute over", withLines("a=rtcp-mux\r\n", AnswerLimits::kAttributesPerSection - 10), kOver},
      {"sections at the bound", sections, kOk},
      {"section over", sections + "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", kOver},
      {"lines over", good + std::string(AnswerLimits::kLines * 2, '\n'), kOver},
      {"bytes over", good + "s=" + std::string(AnswerLimits::kBytes, 'x') + "\r\n", kOver},
  };
  for (const auto& c : cases) {
    auto a = parseAnswer(c.sdp);
    // The exact code is compared too, so that a text over a limit is not refused merely as
    // malformed.
    if (c.error) {
      ASSERT_FALSE(a) << c.name;
      EXPECT_EQ(a.hata().code, *c.error) << c.name << ": " << a.hata().message;
    } else {
      EXPECT_TRUE(a) << c.name << ": " << a.hata().message;
    }
  }
  // Port 0 in the m-line marks the section as rejected; the answer as a whole still parses.
  EXPECT_TRUE(parseAnswer(cases[9].sdp)->sections[1].rejected);
  // A msid of "-" means the track belongs to no stream, and is read as an empty id.
  EXPECT_EQ(parseAnswer(cases[10].sdp)->sections[0].streamId, "");
  // Extra blanks between words must not turn into empty payload types.
  EXPECT_EQ(parseAnswer(cases[11].sdp)->sections[0].payloadTypes, std::vector<std::uint8_t>{111});
  // The longest allowed m-line has room for all 128 payload types.
  EXPECT_EQ(parseAnswer(cases[12].sdp)->sections[0].payloadTypes.size(), 128u);
}

}  // namespace
}  // namespace rtc
