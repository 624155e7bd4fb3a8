/*
 * Exercises offer/answer signalling and the connection state underneath it. Most cases take a
 * connection with one receive-only section, pass it a track list, and answer the resulting offer
 * with text derived from that offer; the section helpers then read the offer to see where each
 * track landed. An offer has to be answered before the next one can be made, so the offer helper
 * answers at once unless told to hold. The last two cases use a transport without a connection
 * around it and pass in microsecond times by hand, so limits of many seconds are checked without
 * waiting.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>

#include "rtc/Engine.h"
#include "rtc/PeerConnection.h"
#include "rtc/tests/CountOf.h"
#include "rtc/tests/ForwardingRig.h"
#include "rtc/tests/NominatingCheck.h"

namespace rtc {
namespace {

using testing::countOf;

// What a browser would answer: every section accepted, sending nothing itself.
std::string answerTo(const std::string& offer) {
  std::string a = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
  std::smatch m;
  std::string rest = offer;
  // Each mid in the offer yields one section, in the same order, so the answer matches in count
  // and mids. Nothing else is read, so the bare text "a=mid:0\r\na=mid:1\r\n" is enough to build a
  // two-section answer; the refusal tests rely on this.
  while (std::regex_search(rest, m, std::regex("a=mid:(\\w+)\r\n"))) {
    // The two-byte fingerprint could match no SHA-256 digest, which is enough because no test here
    // runs a DTLS handshake.
    a += "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:peer\r\na=ice-pwd:peerpeerpeerpeerpeerpeer\r\n"
         "a=fingerprint:sha-256 01:02\r\na=setup:active\r\na=mid:" + m[1].str() + "\r\na=recvonly\r\n";
    // The match points into rest, so its capture has to be copied into the answer before rest is
    // replaced.
    rest = m.suffix();
  }
  return a;
}

class PeerConnectionTest : public ::testing::Test {
 protected:
  // Declared before engine, whose initializer uses it: members are initialized in declaration
  // order.
  std::shared_ptr<UdpMux> mux = testing::loopbackMux();
  std::shared_ptr<Engine> engine = *Engine::create({mux, "", true});

  // The receive-only section gives the first offer something to carry even without tracks, and the
  // first track added later moves into it.
  std::shared_ptr<PeerConnection> joined() {
    auto pc = *PeerConnection::create(engine);
    pc->addTransceiverRecvOnly();
    return pc;
  }
  // One step towards `tracks`; the offer it made, answered at once unless `hold`.
  static std::string offerFor(PeerConnection& pc, const std::vector<std::shared_ptr<LocalStaticRtpTrack>>& tracks,
                              bool hold = false) {
    auto step = pc.negotiate(tracks);
    // ASSERT macros return void and cannot be used in a function returning a string, hence the
    // EXPECT and the explicit return. The empty offer then makes sectionOf give -1.
    EXPECT_TRUE(step && step->outcome == Negotiation::Outcome::Offer);
    if (!step || step->outcome != Negotiation::Outcome::Offer) return {};
    if (!hold) {
      EXPECT_TRUE(pc.setRemoteAnswer(answerTo(step->offer)));
    }
    return step->offer;
  }
  static void negotiate(PeerConnection& pc) { offerFor(pc, {}); }
  // The section (by position) whose a=msid names `trackId`; -1 when none.
  static int sectionOf(const std::string& offer, const std::string& trackId) {
    int i = -1;
    // The leading line break ties the match to the start of a line; 9 is the length of the search
    // text, so the next search resumes just behind this header.
    for (std::size_t at = 0; (at = offer.find("\r\nm=audio", at)) != std::string::npos; at += 9) {
      ++i;
      // For the last section end is npos, and substr cuts the huge count down to the text that is
      // left.
      const std::size_t end = offer.find("\r\nm=audio", at + 9);
      // The space before and the line end after make this a whole-word match: a-p1 is not found in
      // a line ending in a-p10.
      if (offer.substr(at, end - at).find(" " + trackId + "\r\n") != std::string::npos) return i;
    }
    return -1;
  }
  // The offer names the track by the prefixed form, so track("x") is looked up as "a-x".
  static std::shared_ptr<LocalStaticRtpTrack> track(const std::string& n) {
    return *LocalStaticRtpTrack::create(opusCodec(), "a-" + n, n);
  }
};

TEST_F(PeerConnectionTest, EngineChecksThePublicAddressAndAppendsIt) {
  EXPECT_FALSE(Engine::create({mux, "not-an-ip", false}));
  EXPECT_FALSE(Engine::create({mux, "::1", false}));  // IPv4 only
  EXPECT_FALSE(Engine::create({nullptr, "", false}));
  auto e = Engine::create({mux, "203.0.113.7", true});
  ASSERT_TRUE(e);
  const auto& c = (*e)->candidates();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c.back().type, IceCandidate::Type::ServerReflexive);
  // Foundation and priority are copied from the candidate itself, so this pins the layout, address
  // and ports but not those two values.
  EXPECT_EQ(c.back().toSdp(), "candidate:" + c.back().foundation + " 1 udp " + std::to_string(c.back().priority) +
                                  " 203.0.113.7 " + std::to_string(mux->localPort()) + " typ srflx raddr 0.0.0.0 rport " +
                                  std::to_string(mux->localPort()));
  // The public address is appended last, which leaves the loopback candidate just before it.
  EXPECT_EQ(c[c.size() - 2].address, "127.0.0.1");
  for (const auto& x : c) {
    EXPECT_EQ(x.port, mux->localPort());
    EXPECT_EQ(x.address.find(':'), std::string::npos);
  }
}

TEST_F(PeerConnectionTest, CandidatesAreTrickledAfterTheFirstLocalDescription) {
  auto pc = joined();
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::optional<IceCandidate>> got;
  pc->onLocalCandidate([&](std::optional<IceCandidate> c) {
    // The callback may run on another thread, so the list is touched only under the mutex.
    std::lock_guard lock(mu);
    got.push_back(std::move(c));
    cv.notify_all();
  });
  negotiate(*pc);
  EXPECT_EQ(pc->negotiate({track("x")})->outcome, Negotiation::Outcome::Offer);  // no second gathering
  std::unique_lock lock(mu);
  // An empty optional marks the end of the candidates; waiting for it means the whole list has
  // arrived before it is counted.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !got.empty() && !got.back(); }));
  // One entry for each engine candidate plus the end marker; a second gathering would add more.
  ASSERT_EQ(got.size(), engine->candidates().size() + 1);
  auto init = toInit(*got.front());
  EXPECT_EQ(init.sdpMid, "0");
  EXPECT_EQ(init.sdpMLineIndex, 0);
  EXPECT_FALSE(init.usernameFragment);
  EXPECT_EQ(init.candidate.rfind("candidate:", 0), 0u);
}

TEST_F(PeerConnectionTest, SignallingStatesAndRefusals) {
  auto pc = joined();
  EXPECT_EQ(pc->signalingState(), SignalingState::Stable);
  EXPECT_FALSE(pc->currentLocalDescription());
  EXPECT_FALSE(pc->setRemoteAnswer(answerTo("a=mid:0\r\n")));  // no offer out
  const std::string offer = offerFor(*pc, {}, true);             // the first offer even with nothing to send
  EXPECT_EQ(countOf(offer, "m=audio"), 1u);
  EXPECT_EQ(countOf(offer, "a=recvonly"), 1u);
  EXPECT_EQ(pc->signalingState(), SignalingState::HaveLocalOffer);
  EXPECT_FALSE(pc->currentLocalDescription());
  auto held = pc->negotiate({track("x")});  // one offer at a time, and nothing touched meanwhile
  ASSERT_TRUE(held);
  EXPECT_EQ(held->outcome, Negotiation::Outcome::AwaitingAnswer);
  EXPECT_FALSE(pc->setRemoteAnswer("v=0\r\n"));                                 // unreadable
  EXPECT_FALSE(pc->setRemoteAnswer(answerTo("a=mid:0\r\na=mid:1\r\n")));  // wrong section count
  EXPECT_FALSE(pc->setRemoteAnswer(answerTo("a=mid:7\r\n")));            // wrong mid
  // A refused answer leaves the offer pending, so the valid answer below can still complete it.
  EXPECT_EQ(pc->signalingState(), SignalingState::HaveLocalOffer);
  ASSERT_TRUE(pc->setRemoteAnswer(answerTo(offer)));
  EXPECT_EQ(pc->signalingState(), SignalingState::Stable);
  EXPECT_EQ(pc->currentLocalDescription(), offer);
  EXPECT_EQ(pc->sectionCount(), 1u);
  // Track x, passed while the offer was out, was not remembered: an empty list still matches what
  // was negotiated.
  EXPECT_EQ(pc->negotiate({})->outcome, Negotiation::Outcome::Unchanged);
  EXPECT_EQ(pc->connectionState(), PeerConnectionState::Connecting);
  EXPECT_TRUE(pc->addIceCandidate({"candidate:1 1 udp 1 1.2.3.4 5 typ host", "0", 0, std::nullopt}));
  // An empty candidate string signals the end of the peer's candidates and is accepted, unlike
  // malformed text.
  EXPECT_TRUE(pc->addIceCandidate({"", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_FALSE(pc->addIceCandidate({"bogus", std::nullopt, std::nullopt, std::nullopt}));
}

// Where a new track goes: a section emptied in the same round (its peer still takes it as sending)
// never, a section whose emptying was answered always, before a new section is added.
TEST_F(PeerConnectionTest, ASectionIsReusedOnlyOnceItsEmptyingWasAnswered) {
  auto pc = joined();
  const auto x = track("x"), y = track("y");
  const std::string first = offerFor(*pc, {x, y});
  EXPECT_EQ(sectionOf(first, "a-x"), 0);  // the receive-only section takes the first track
  EXPECT_EQ(sectionOf(first, "a-y"), 1);

  struct Case {
    const char* what;
    bool answerBetween;  // the removal answered before the new track comes
    int expected;        // section of the new track
  } cases[] = {{"remove and add in one round", false, 2}, {"remove, answer, add", true, 0}};
  // Both cases start with x in section 0 and y in section 1. Offering {y, z} directly empties
  // section 0 in that same offer, so z needs new section 2. With {y} offered and answered first,
  // section 0 is already free and z takes it.
  for (const auto& c : cases) {
    auto pc = joined();
    offerFor(*pc, {x, y});
    const auto z = track("z");
    std::string offer;
    if (c.answerBetween) {
      offer = offerFor(*pc, {y});
      EXPECT_EQ(countOf(offer, "a=recvonly"), 1u) << c.what;
      offer = offerFor(*pc, {y, z});
    } else {
      offer = offerFor(*pc, {y, z});
    }
    EXPECT_EQ(sectionOf(offer, "a-z"), c.expected) << c.what;
    EXPECT_EQ(sectionOf(offer, "a-x"), -1) << c.what;
  }
}

// Two of three speakers leave and come back while the member's answer is held, so both halves of
// every round go out in one offer: the bound is 1 + the most tracks carried at once + the tracks
// changed in one round.
TEST_F(PeerConnectionTest, ChurnWithHeldAnswersStaysWithinTheSectionBound) {
  auto pc = joined();
  std::vector<std::shared_ptr<LocalStaticRtpTrack>> now{track("a"), track("b"), track("c")};
  std::string last = offerFor(*pc, now);
  for (int round = 0; round < 20; ++round) {
    const std::string n = std::to_string(round);
    const std::vector<std::shared_ptr<LocalStaticRtpTrack>> next{track("p" + n), track("q" + n), now[2]};
    const std::string offer = offerFor(*pc, next);
    // The sections the two leavers held in the previous offer are emptied by this one, so neither
    // newcomer may appear there yet.
    for (int i : {0, 1}) {
      EXPECT_EQ(sectionOf(offer, now[i]->id()), -1);
      EXPECT_NE(sectionOf(offer, next[i]->id()), sectionOf(last, now[0]->id())) << round;
      EXPECT_NE(sectionOf(offer, next[i]->id()), sectionOf(last, now[1]->id())) << round;
    }
    EXPECT_EQ(sectionOf(offer, now[2]->id()), sectionOf(last, now[2]->id()));
    // The tracks start in sections 0, 1 and 2, and round 0 puts its newcomers in 3 and 4. By round
    // 1 the emptying of 0 and 1 has been answered, so they are reused, and later rounds alternate
    // between the two pairs.
    EXPECT_LE(pc->sectionCount(), 1u + 3u + 2u);
    now = next;
    last = offer;
  }
  EXPECT_EQ(countOf(last, "a=msid:"), 3u);
}

TEST_F(PeerConnectionTest, CloseIsFinalAndLeavesTheTrackWritable) {
  auto pc = joined();
  std::mutex mu;
  std::condition_variable cv;
  std::vector<PeerConnectionState> states;
  pc->onConnectionStateChange([&](PeerConnectionState s) {
    std::lock_guard lock(mu);
    states.push_back(s);
    cv.notify_all();
  });
  auto t = track("v");
  offerFor(*pc, {t}, true);
  pc->close();
  // Closing again must do nothing; the single Closed entry expected at the end depends on it.
  pc->close();
  EXPECT_EQ(pc->connectionState(), PeerConnectionState::Closed);
  EXPECT_EQ(toString(pc->connectionState()), "closed");
  // The offer was left unanswered on purpose: Closed takes precedence over AwaitingAnswer.
  EXPECT_EQ(pc->negotiate({track("w")})->outcome, Negotiation::Outcome::Closed);
  std::unique_lock lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !states.empty(); }));
  EXPECT_EQ(states, std::vector<PeerConnectionState>{PeerConnectionState::Closed});
}

// A room's worth of connections in one trip: each gets what negotiate alone would give it, in the
// order asked.
TEST_F(PeerConnectionTest, NegotiateAllAnswersEachConnectionInOrder) {
  // One connection for each outcome: fresh can offer, held has an unanswered offer, closed is
  // shut, and inLine already carries the track.
  auto fresh = joined(), held = joined(), closed = joined(), inLine = joined();
  offerFor(*held, {}, true);
  closed->close();
  auto t = track("t");
  offerFor(*inLine, {t});
  const auto results = PeerConnection::negotiateAll({{fresh, {t}}, {held, {t}}, {closed, {t}}, {inLine, {t}}});
  ASSERT_EQ(results.size(), 4u);
  ASSERT_TRUE(results[0] && results[1] && results[2] && results[3]);
  EXPECT_EQ(results[0]->outcome, Negotiation::Outcome::Offer);
  EXPECT_GE(sectionOf(results[0]->offer, "a-t"), 0);
  EXPECT_EQ(results[1]->outcome, Negotiation::Outcome::AwaitingAnswer);
  EXPECT_EQ(results[2]->outcome, Negotiation::Outcome::Closed);
  EXPECT_EQ(results[3]->outcome, Negotiation::Outcome::Unchanged);
  EXPECT_TRUE(PeerConnection::negotiateAll({}).empty());
}

// Records the states a transport reports, for tests that drive its clock directly.
struct StateRecorder : TransportObserver {
  // Kept in order and with repeats, so comparing the list also catches a state reported twice.
  std::vector<PeerConnectionState> states;
  void onTransportState(PeerConnectionState s) override { states.push_back(s); }
  std::shared_ptr<RtpPacketSink> onNewRemoteSource(std::uint32_t) override { return nullptr; }
};

TEST_F(PeerConnectionTest, NoCheckWithinThirtySecondsOfTheAnswerFails) {
  // Drive the transport's clock directly instead of waiting.
  StateRecorder observer;
  testing::CountingSink sink;
  MediaTransport t(sink, *Certificate::generate(), observer);
  auto answer = parseAnswer(answerTo("a=mid:0\r\n"));
  // The answer is applied at time 0, so the ticks below read directly as time since the answer: 29
  // s is still within the limit, 30.5 s is past it.
  ASSERT_TRUE(t.applyAnswer(*answer, 0));
  t.onTick(29'000'000);
  EXPECT_EQ(t.state(), PeerConnectionState::Connecting);
  t.onTick(30'500'000);
  EXPECT_EQ(observer.states, (std::vector<PeerConnectionState>{PeerConnectionState::Connecting, PeerConnectionState::Failed}));
}

TEST_F(PeerConnectionTest, ConsentDecidesDisconnectedAndFailed) {
  StateRecorder observer;
  testing::CountingSink sink;
  MediaTransport t(sink, *Certificate::generate(), observer);
  const Endpoint peer{0x7F000001, 4000};
  // Keys are handed in directly, so Connected needs only a check and no handshake. 28 bytes are a
  // 16-byte key and a 12-byte salt.
  ASSERT_TRUE(t.startSrtpForTest({SrtpProfile::AeadAes128Gcm, std::vector<std::uint8_t>(28, 1), std::vector<std::uint8_t>(28, 2)}, peer));
  auto check = [&](std::int64_t at) { return testing::nominatingCheck(t, peer, at); };

  ASSERT_TRUE(check(1'000'000));
  EXPECT_EQ(t.state(), PeerConnectionState::Connected);
  // 5.5 s without a check is enough to lose Connected, but the next check restores it.
  t.onTick(6'500'000);
  EXPECT_EQ(t.state(), PeerConnectionState::Disconnected);
  ASSERT_TRUE(check(7'000'000));
  EXPECT_EQ(t.state(), PeerConnectionState::Connected);
  // Silence counts from the latest check, at 7 s: this tick is 29 s after it and the next 30.5 s,
  // which fails. Counted from the first check, at 1 s, this one would already be 35 s.
  t.onTick(36'000'000);
  EXPECT_EQ(t.state(), PeerConnectionState::Disconnected);
  t.onTick(37'500'000);
  EXPECT_EQ(t.state(), PeerConnectionState::Failed);
  EXPECT_FALSE(check(38'000'000));  // failed stays failed
  EXPECT_EQ(observer.states, (std::vector<PeerConnectionState>{
                                 PeerConnectionState::Connected, PeerConnectionState::Disconnected,
                                 PeerConnectionState::Connected, PeerConnectionState::Disconnected,
                                 PeerConnectionState::Failed}));
}

}  // namespace
}  // namespace rtc
