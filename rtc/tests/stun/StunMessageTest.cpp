/*
 * Checks the STUN message code and the ICE-lite agent that answers with it. Apart from the CRC
 * check, the tests build a request or response with StunWriter, copy its bytes and hand them to
 * StunMessage::parse. Some then damage the copy, or add attributes by hand, to see what is
 * refused. The last test runs a table of requests through IceLiteAgent and parses each answer in
 * turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rtc/ice/IceLiteAgent.h"
#include "rtc/stun/StunMessage.h"

namespace rtc::stun {
namespace {

// Twelve distinct bytes, so a shifted or reordered id would not compare equal.
const TransactionId kId{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Gives the test its own buffer, which it can alter and keep alive beside the parsed message.
std::vector<std::uint8_t> copy(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

TEST(StunMessage, XorMappedAddress) {
  StunWriter v4(kBindingSuccess, kId);
  // The address is one integer with the first octet highest: C6, 33, 64, 09 are 198, 51, 100, 9.
  v4.addXorMappedAddress(0xC6336409, 40000);  // 198.51.100.9
  auto b4 = copy(v4.bytes());
  auto m4 = StunMessage::parse(b4);
  ASSERT_TRUE(m4);
  auto a4 = m4->xorMappedAddress();
  ASSERT_TRUE(a4);
  EXPECT_FALSE(a4->ipv6);
  EXPECT_EQ(std::vector<std::uint8_t>(a4->ip.begin(), a4->ip.begin() + 4), (std::vector<std::uint8_t>{198, 51, 100, 9}));
  EXPECT_EQ(a4->port, 40000);

  // 2001:db8::1 XORed with the cookie and the transaction id.
  std::vector<std::uint8_t> v6 = {0, 2, 0x9c ^ 0x21, 0x40 ^ 0x12};
  const std::uint8_t ip[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // The last twelve bytes repeat kId; change both together or the IPv6 address will not decode.
  const std::uint8_t key[16] = {0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (int i = 0; i < 16; ++i) v6.push_back(ip[i] ^ key[i]);
  StunWriter w6(kBindingSuccess, kId);
  // Added as raw bytes, so the reader is checked against hand-made XOR values and not the writer's
  // own encoding.
  w6.addBytes(kXorMappedAddress, v6);
  auto b6 = copy(w6.bytes());
  auto a6 = StunMessage::parse(b6)->xorMappedAddress();
  ASSERT_TRUE(a6);
  EXPECT_TRUE(a6->ipv6);
  EXPECT_TRUE(std::equal(ip, ip + 16, a6->ip.begin()));
  // 40000 is 0x9C40; XORed with 0x2112 it travels as 0xBD52.
  EXPECT_EQ(a6->port, 40000);

  // Both messages are well formed around a bad value: six bytes where IPv4 needs eight, then the
  // unknown family 3. The accessor has to refuse them, not parse.
  for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>{0, 1, 0, 0, 1, 2},  // short
                                              std::vector<std::uint8_t>{0, 3, 0, 0, 1, 2, 3, 4}}) {  // family
    StunWriter w(kBindingSuccess, kId);
    w.addBytes(kXorMappedAddress, bad);
    auto b = copy(w.bytes());
    EXPECT_FALSE(StunMessage::parse(b)->xorMappedAddress());
  }
  StunWriter none(kBindingSuccess, kId);
  auto bn = copy(none.bytes());
  EXPECT_FALSE(StunMessage::parse(bn)->xorMappedAddress());
}

TEST(StunMessage, IntegrityAndFingerprintSurviveARoundTrip) {
  StunWriter w(kBindingRequest, kId);
  w.addText(kUsername, "abc:def");  // 7 bytes: exercises padding
  w.addU32(kPriority, 0x6e0001ff);
  // The order matters: the integrity value covers what was written before it, and the fingerprint,
  // written last, covers the integrity value too.
  w.addMessageIntegrity("secret");
  w.addFingerprint();
  auto bytes = copy(w.bytes());
  auto m = StunMessage::parse(bytes);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type(), kBindingRequest);
  EXPECT_EQ(m->transactionId(), kId);
  EXPECT_EQ(m->username(), "abc:def");
  EXPECT_TRUE(m->integrityValid("secret"));
  EXPECT_FALSE(m->integrityValid("other"));
  EXPECT_TRUE(m->fingerprintValid());

  // The fingerprint attribute takes the last 8 bytes and the 20-byte HMAC lies just before it, so
  // size - 20 is the HMAC's byte 8. The structure stays intact: parsing still succeeds and only
  // the two checks fail.
  bytes[bytes.size() - 20] ^= 1;  // inside the integrity value
  auto broken = StunMessage::parse(bytes);
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->integrityValid("secret"));
  EXPECT_FALSE(broken->fingerprintValid());
}

TEST(StunMessage, KnownCrc32) {
  const std::string text = "123456789";
  // The standard check value of CRC-32 over these nine digits.
  EXPECT_EQ(crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
}

TEST(StunMessage, RejectsMalformedDatagrams) {
  StunWriter w(kBindingRequest, kId);
  w.addText(kUsername, "ab:cd");
  const auto good = copy(w.bytes());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  auto truncated = good;
  // Drops one padding byte, so the buffer is one byte shorter than the header's length field says.
  truncated.pop_back();
  auto badCookie = good;
  // Bytes 4 to 7 hold the magic cookie.
  badCookie[4] = 0;
  auto longAttr = good;
  // The header is 20 bytes and the attribute type 2, so byte 23 is the low length byte. It now
  // claims 64 bytes where 8 remain.
  longAttr[23] = 0x40;  // attribute length beyond the message
  auto rtpLike = good;
  // STUN keeps the top two bits zero; 0x80 sets them to 10, as RTP version 2 does.
  rtpLike[0] = 0x80;
  const std::vector<Case> cases = {
      {"empty", {}}, {"truncated", truncated}, {"bad cookie", badCookie},
      {"attribute too long", longAttr}, {"not STUN", rtpLike}, {"header only short", {0, 1, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_FALSE(StunMessage::parse(c.bytes)) << c.name;
}

TEST(StunMessage, AttributesAfterIntegrityAreIgnored) {
  StunWriter w(kBindingRequest, kId);
  w.addMessageIntegrity("k");
  // Written after the integrity value, this name is not covered by it, so it must read as absent
  // while the message still parses.
  w.addText(kUsername, "late:x");
  auto bytes = copy(w.bytes());
  auto m = StunMessage::parse(bytes);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->username(), "");
}

// One row: what the request carries, what replaces the agent's own credentials, and the answer
// expected. An expectCode of 0 skips the error code check.
struct AgentCase {
  const char* name;
  bool username, integrity, priority, controlled, useCandidate;
  std::string ufrag;     // empty: the agent's own
  std::string password;  // empty: the agent's own
  std::uint16_t expectType;
  int expectCode;
  bool expectValid, expectNominated;
};

TEST(IceLiteAgent, AnswersEveryKindOfRequest) {
  const IceLiteAgent agent;
  const Endpoint from{0x7F000001, 5555};
  const std::vector<AgentCase> cases = {
      {"nominating check", true, true, true, false, true, "", "", kBindingSuccess, 0, true, true},
      {"plain check", true, true, true, false, false, "", "", kBindingSuccess, 0, true, false},
      {"no username", false, true, true, false, false, "", "", kBindingError, 400, false, false},
      {"no integrity", true, false, true, false, false, "", "", kBindingError, 400, false, false},
      {"no priority", true, true, false, false, false, "", "", kBindingError, 400, false, false},
      {"someone else's ufrag", true, true, true, false, false, "nothere", "", kBindingError, 401, false, false},
      {"wrong password", true, true, true, false, false, "", "wrong", kBindingError, 401, false, false},
      {"both controlled", true, true, true, true, false, "", "", kBindingError, 487, false, false},
  };
  for (const auto& c : cases) {
    StunWriter w(kBindingRequest, kId);
    // The receiver's ufrag comes first, so the part before the colon must be the agent's.
    if (c.username) w.addText(kUsername, (c.ufrag.empty() ? agent.localUfrag() : c.ufrag) + ":peer");
    if (c.priority) w.addU32(kPriority, 1);
    // A lite agent has the controlled role, so a peer claiming it as well is the role conflict
    // answered with 487.
    w.addU64(c.controlled ? kIceControlled : kIceControlling, 42);
    if (c.useCandidate) w.addFlag(kUseCandidate);
    // Comes after the attributes it has to cover; only the fingerprint may follow.
    if (c.integrity) w.addMessageIntegrity(c.password.empty() ? agent.localPassword() : c.password);
    w.addFingerprint();
    auto bytes = copy(w.bytes());
    auto request = StunMessage::parse(bytes);
    ASSERT_TRUE(request) << c.name;
    auto r = agent.handleRequest(*request, from);
    EXPECT_EQ(r.valid, c.expectValid) << c.name;
    EXPECT_EQ(r.nominated, c.expectNominated) << c.name;
    ASSERT_TRUE(r.response) << c.name;
    auto resp = copy(r.response->bytes());
    auto response = StunMessage::parse(resp);
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->type(), c.expectType) << c.name;
    EXPECT_EQ(response->transactionId(), kId) << c.name;
    EXPECT_TRUE(response->fingerprintValid()) << c.name;
    if (c.expectCode != 0) {
      EXPECT_EQ(response->errorCode(), c.expectCode) << c.name;
    }
    // Only authenticated requests get an authenticated answer.
    const bool signedAnswer = c.expectValid || c.expectCode == 487;
    // 487 is decided after the password has matched, so it is signed; the 400 and 401 answers are
    // not.
    EXPECT_EQ(response->integrityValid(agent.localPassword()), signedAnswer) << c.name;
    if (c.expectValid) {
      const auto* xma = response->find(kXorMappedAddress);
      ASSERT_NE(xma, nullptr);
      auto v = response->value(*xma);
      // Bytes 2 and 3 hold the port: 5555 is 0x15B3, sent as 0x34A1.
      EXPECT_EQ(((v[2] << 8) | v[3]) ^ 0x2112, 5555);
    }
  }
}

}  // namespace
}  // namespace rtc::stun
