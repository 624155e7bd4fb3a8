/*
 * Joins a DTLS client and server in memory and checks their handshake, exported keys, certificate
 * matching and retransmission. Whatever one side sends lands in a queue, where a test can deliver
 * it, drop it or look at it. The client has to be started before the queues are run, since its
 * first flight sets the exchange going. Fingerprint parsing is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <vector>

#include "rtc/dtls/DtlsTransport.h"

namespace rtc {
namespace {

using Queue = std::deque<std::vector<std::uint8_t>>;

struct Pair {
  // Declared before the transports and so destroyed after them, which keeps the queues alive for
  // the send callbacks.
  Queue toServer, toClient;
  std::unique_ptr<DtlsTransport> client, server;
  std::shared_ptr<const Certificate> clientCert, serverCert;

  Pair() {
    clientCert = *Certificate::generate();
    serverCert = *Certificate::generate();
    // The callbacks capture this, so a Pair must stay where it was built.
    client = std::move(*DtlsTransport::create(clientCert, DtlsTransport::Role::Client,
                                              [this](auto d) { toServer.emplace_back(d.begin(), d.end()); }));
    server = std::move(*DtlsTransport::create(serverCert, DtlsTransport::Role::Server,
                                              [this](auto d) { toClient.emplace_back(d.begin(), d.end()); }));
  }

  // Delivers datagrams both ways until both sides are quiet.
  void run() {
    // The round limit ends the loop even if both sides keep replying.
    for (int round = 0; round < 50 && (!toServer.empty() || !toClient.empty()); ++round) {
      for (; !toServer.empty(); toServer.pop_front()) server->handleDatagram(toServer.front());
      for (; !toClient.empty(); toClient.pop_front()) client->handleDatagram(toClient.front());
    }
  }
};

TEST(DtlsTransport, AgreesOnGcmKeysAndShowsThePeerCertificate) {
  Pair p;
  p.client->start();
  p.run();
  ASSERT_EQ(p.client->state(), DtlsTransport::State::Connected);
  ASSERT_EQ(p.server->state(), DtlsTransport::State::Connected);
  auto c = p.client->exportSrtpKeys();
  auto s = p.server->exportSrtpKeys();
  ASSERT_TRUE(c && s);
  EXPECT_EQ(c->profile, SrtpProfile::AeadAes128Gcm);  // our first preference
  // One side's local key is the other's remote key, so the pairs are compared crosswise.
  EXPECT_EQ(c->localKeySalt, s->remoteKeySalt);
  EXPECT_EQ(c->remoteKeySalt, s->localKeySalt);
  EXPECT_EQ(c->localKeySalt.size(), 28u);
  EXPECT_NE(c->localKeySalt, c->remoteKeySalt);

  const auto clientDigest = *certificateDigest(p.clientCert->x509(), "sha-256");
  EXPECT_EQ(formatFingerprint(clientDigest), p.clientCert->sha256Fingerprint());
  EXPECT_TRUE(p.server->peerCertificateMatches("sha-256", clientDigest));
  // The server's own certificate must not pass as the peer's.
  EXPECT_FALSE(p.server->peerCertificateMatches("sha-256", *certificateDigest(p.serverCert->x509(), "sha-256")));
  EXPECT_FALSE(p.server->peerCertificateMatches("md5", clientDigest));
}

TEST(DtlsTransport, RetransmitsALostFlight) {
  Pair p;
  ASSERT_FALSE(p.client->nextTimeout());
  p.client->start();
  ASSERT_TRUE(p.client->nextTimeout());  // the ClientHello waits for an answer
  p.toServer.clear();                    // ... which was lost
  // The extra 50 ms puts the wake-up past the deadline, so handleTimeout has a flight to resend.
  std::this_thread::sleep_for(*p.client->nextTimeout() + std::chrono::milliseconds(50));
  p.client->handleTimeout();
  ASSERT_FALSE(p.toServer.empty());
  p.run();
  EXPECT_EQ(p.server->state(), DtlsTransport::State::Connected);
}

TEST(DtlsTransport, GarbageFailsTheHandshake) {
  Pair p;
  std::vector<std::uint8_t> junk(60, 0x16);
  p.server->handleDatagram(junk);
  EXPECT_NE(p.server->state(), DtlsTransport::State::Connected);
}

TEST(Fingerprint, ParsesOnlyColonSeparatedHex) {
  EXPECT_EQ(parseFingerprint("AB:cd:01"), (std::vector<std::uint8_t>{0xAB, 0xCD, 0x01}));
  for (const char* bad : {"", "AB:", "ABC", "AB:CD:", "AB-CD", "GG"}) EXPECT_FALSE(parseFingerprint(bad)) << bad;
}

}  // namespace
}  // namespace rtc
