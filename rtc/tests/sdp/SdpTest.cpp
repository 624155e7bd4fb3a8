#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "rtc/sdp/SdpAnswer.h"
#include "rtc/tests/CountOf.h"
#include "rtc/sdp/SdpOffer.h"

namespace rtc {
namespace {

using testing::countOf;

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
  for (const char* line : {"a=group:BUNDLE 0 1\r\n", "a=ice-lite\r\n", "o=- 42 3 IN IP4 0.0.0.0\r\n",
                           "a=msid:stream1 a-stream1\r\n", "a=ssrc:1234 cname:cn\r\n",
                           "a=ssrc:1234 msid:stream1 a-stream1\r\n", "a=recvonly\r\n", "a=sendrecv\r\n"})
    EXPECT_EQ(countOf(s, line), 1u) << line;
  for (const char* line : {"m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", "a=rtpmap:111 opus/48000/2\r\n",
                           "a=fmtp:111 minptime=10;useinbandfec=1;usedtx=1\r\n", "a=rtcp-fb:111 transport-cc\r\n",
                           "a=rtcp-mux\r\n", "a=setup:actpass\r\n", "a=fingerprint:sha-256 AA:BB\r\n",
                           "a=extmap:3 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n",
                           "a=ice-ufrag:ufragufragufrag1\r\n"})
    EXPECT_EQ(countOf(s, line), 2u) << line;
  EXPECT_EQ(countOf(s, "a=rtpmap:"), 2u);  // no other codec
  EXPECT_TRUE(std::regex_search(s, std::regex("^v=0\r\n")));
  EXPECT_EQ(countOf(s, "\n"), countOf(s, "\r\n"));
}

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
  EXPECT_EQ(a->sections[0].transportCcId, 5);
  EXPECT_EQ(a->sections[1].direction, Direction::RecvOnly);
  EXPECT_TRUE(a->sections[1].ssrcs.empty());
}

TEST(SdpAnswer, EdgeCases) {
  const std::string good = kChromeLikeAnswer;
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::string sdp;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"no media", "v=0\r\ns=-\r\n", false},
      {"no fingerprint", replaced("a=fingerprint:SHA-256 0A:1B\r\n", ""), false},
      {"bad fingerprint", replaced("0A:1B", "0A:1"), false},
      {"no password", replaced("a=ice-pwd:peerpasswordpeerpassword\r\n", ""), false},
      {"garbage line", replaced("s=-\r\n", "garbage\r\n"), false},
      {"bad ssrc", replaced("a=ssrc:777", "a=ssrc:x"), false},
      {"short m-line", replaced("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:1", "m=audio 9\r\na=mid:1"), false},
      {"LF only", std::regex_replace(good, std::regex("\r\n"), "\n"), true},
      {"rejected section", replaced("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:1",
                                    "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:1"), true},
      {"no stream", replaced("a=msid:mic-stream", "a=msid:-"), true},
  };
  for (const auto& c : cases) {
    auto a = parseAnswer(c.sdp);
    EXPECT_EQ(static_cast<bool>(a), c.ok) << c.name;
  }
  EXPECT_TRUE(parseAnswer(cases[9].sdp)->sections[1].rejected);
  EXPECT_EQ(parseAnswer(cases[10].sdp)->sections[0].streamId, "");
}

}  // namespace
}  // namespace rtc
