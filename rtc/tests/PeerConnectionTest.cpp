#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>

#include "rtc/Engine.h"
#include "rtc/PeerConnection.h"
#include "rtc/tests/ForwardingRig.h"

namespace rtc {
namespace {

std::size_t countOf(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
  return n;
}

// What a browser would answer: every section accepted, sending nothing itself.
std::string answerTo(const std::string& offer) {
  std::string a = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
  std::smatch m;
  std::string rest = offer;
  while (std::regex_search(rest, m, std::regex("a=mid:(\\w+)\r\n"))) {
    a += "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:peer\r\na=ice-pwd:peerpeerpeerpeerpeerpeer\r\n"
         "a=fingerprint:sha-256 01:02\r\na=setup:active\r\na=mid:" + m[1].str() + "\r\na=recvonly\r\n";
    rest = m.suffix();
  }
  return a;
}

class PeerConnectionTest : public ::testing::Test {
 protected:
  std::shared_ptr<UdpMux> mux = testing::loopbackMux();
  std::shared_ptr<Engine> engine = *Engine::create({mux, "", true});

  std::shared_ptr<PeerConnection> joined() {
    auto pc = *PeerConnection::create(engine);
    EXPECT_TRUE(pc->addTransceiverRecvOnly());
    return pc;
  }
  static void negotiate(PeerConnection& pc) {
    auto offer = pc.createOffer();
    ASSERT_TRUE(offer);
    ASSERT_TRUE(pc.setLocalDescription(*offer));
    auto r = pc.setRemoteAnswer(answerTo(*offer));
    ASSERT_TRUE(r) << r.error().message;
  }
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
  EXPECT_EQ(c.back().toSdp(), "candidate:" + c.back().foundation + " 1 udp " + std::to_string(c.back().priority) +
                                  " 203.0.113.7 " + std::to_string(mux->localPort()) + " typ srflx raddr 0.0.0.0 rport " +
                                  std::to_string(mux->localPort()));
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
    std::lock_guard lock(mu);
    got.push_back(std::move(c));
    cv.notify_all();
  });
  negotiate(*pc);
  negotiate(*pc);  // no second gathering
  std::unique_lock lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !got.empty() && !got.back(); }));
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
  EXPECT_FALSE(pc->hasLocalDescription());
  EXPECT_FALSE(pc->setRemoteAnswer(answerTo("a=mid:0\r\n")));  // no offer out
  auto offer = pc->createOffer();
  ASSERT_TRUE(offer);
  EXPECT_EQ(countOf(*offer, "m=audio"), 1u);
  EXPECT_EQ(countOf(*offer, "a=recvonly"), 1u);
  EXPECT_FALSE(pc->setLocalDescription("v=0\r\n"));  // not ours
  ASSERT_TRUE(pc->setLocalDescription(*offer));
  EXPECT_EQ(pc->signalingState(), SignalingState::HaveLocalOffer);
  EXPECT_TRUE(pc->hasLocalDescription());
  EXPECT_FALSE(pc->currentLocalDescription());
  EXPECT_FALSE(pc->setLocalDescription(*offer));               // one offer at a time
  EXPECT_FALSE(pc->setRemoteAnswer("v=0\r\n"));                 // unreadable
  EXPECT_FALSE(pc->setRemoteAnswer(answerTo("a=mid:0\r\na=mid:1\r\n")));  // wrong section count
  EXPECT_FALSE(pc->setRemoteAnswer(answerTo("a=mid:7\r\n")));            // wrong mid
  EXPECT_EQ(pc->signalingState(), SignalingState::HaveLocalOffer);
  ASSERT_TRUE(pc->setRemoteAnswer(answerTo(*offer)));
  EXPECT_EQ(pc->signalingState(), SignalingState::Stable);
  EXPECT_EQ(pc->currentLocalDescription(), *offer);
  EXPECT_EQ(pc->connectionState(), PeerConnectionState::Connecting);
  EXPECT_TRUE(pc->addIceCandidate({"candidate:1 1 udp 1 1.2.3.4 5 typ host", "0", 0, std::nullopt}));
  EXPECT_TRUE(pc->addIceCandidate({"", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_FALSE(pc->addIceCandidate({"bogus", std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(PeerConnectionTest, SectionsAreReusedSoChurnDoesNotGrowTheOffer) {
  auto pc = joined();
  negotiate(*pc);
  std::vector<std::shared_ptr<RtpSender>> senders;
  for (const char* n : {"x", "y", "z"}) senders.push_back(*pc->addTrack(track(n)));
  EXPECT_EQ(senders[0], pc->senders()[0]);  // the receive-only section takes the first track
  const std::uint32_t oldSsrc = senders[0]->ssrc();
  negotiate(*pc);
  EXPECT_EQ(pc->sectionCount(), 3u);
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(pc->removeTrack(senders[0]));
    ASSERT_TRUE(pc->removeTrack(senders[1]));
    EXPECT_FALSE(senders[0]->track());
    negotiate(*pc);
    senders[0] = *pc->addTrack(track("p" + std::to_string(round)));
    senders[1] = *pc->addTrack(track("q" + std::to_string(round)));
    negotiate(*pc);
    EXPECT_EQ(pc->sectionCount(), 3u);
  }
  EXPECT_NE(senders[0]->ssrc(), oldSsrc);  // a reused section carries a new stream
  auto offer = *pc->createOffer();
  EXPECT_EQ(countOf(offer, "m=audio"), 3u);
  EXPECT_EQ(countOf(offer, "a=sendrecv"), 3u);
  EXPECT_EQ(countOf(offer, "a=msid:p19 a-p19"), 1u);
  EXPECT_EQ(countOf(offer, "msid:x "), 0u);
  EXPECT_FALSE(pc->addTrack(senders[2]->track()));  // already attached
  auto fourth = pc->addTrack(track("w"));
  ASSERT_TRUE(fourth);
  EXPECT_EQ(pc->sectionCount(), 4u);
}

TEST_F(PeerConnectionTest, CloseIsFinalAndBreaksTheTracksPipe) {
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
  ASSERT_TRUE(pc->addTrack(t));
  pc->close();
  pc->close();
  EXPECT_EQ(pc->connectionState(), PeerConnectionState::Closed);
  EXPECT_EQ(toString(pc->connectionState()), "closed");
  EXPECT_FALSE(pc->createOffer());
  EXPECT_FALSE(pc->addTrack(track("w")));
  EXPECT_FALSE(pc->senders()[0]->track());
  std::array<std::uint8_t, 12> pkt{0x80, 111, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2};
  EXPECT_EQ(t->write(pkt).error().code, ErrorCode::ClosedPipe);
  EXPECT_TRUE(t->write(pkt));
  std::unique_lock lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !states.empty(); }));
  EXPECT_EQ(states, std::vector<PeerConnectionState>{PeerConnectionState::Closed});
}

// Records the states a transport reports, for tests that drive its clock directly.
struct StateRecorder : TransportObserver {
  std::vector<PeerConnectionState> states;
  void onTransportState(PeerConnectionState s) override { states.push_back(s); }
  std::shared_ptr<RemoteTrack> onNewRemoteSource(std::uint32_t) override { return nullptr; }
};

TEST_F(PeerConnectionTest, NoCheckWithinThirtySecondsOfTheAnswerFails) {
  // Drive the transport's clock directly instead of waiting.
  StateRecorder observer;
  testing::CountingSink sink;
  MediaTransport t(sink, *Certificate::generate(), observer);
  auto answer = parseAnswer(answerTo("a=mid:0\r\n"));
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
  ASSERT_TRUE(t.startSrtpForTest({SrtpProfile::AeadAes128Gcm, std::vector<std::uint8_t>(28, 1), std::vector<std::uint8_t>(28, 2)}, peer));
  auto check = [&](std::int64_t at) {
    stun::StunWriter w(stun::kBindingRequest, stun::TransactionId{});
    w.addText(stun::kUsername, t.ice().localUfrag() + ":peer");
    w.addU32(stun::kPriority, 1);
    w.addFlag(stun::kUseCandidate);
    w.addMessageIntegrity(t.ice().localPassword());
    w.addFingerprint();
    std::vector<std::uint8_t> bytes(w.bytes().begin(), w.bytes().end());
    return t.handleStun(*stun::StunMessage::parse(bytes), peer, at);
  };
  ASSERT_TRUE(check(1'000'000));
  EXPECT_EQ(t.state(), PeerConnectionState::Connected);
  t.onTick(6'500'000);
  EXPECT_EQ(t.state(), PeerConnectionState::Disconnected);
  ASSERT_TRUE(check(7'000'000));
  EXPECT_EQ(t.state(), PeerConnectionState::Connected);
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
