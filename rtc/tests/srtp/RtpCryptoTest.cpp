// Our RTP path against libsrtp2 in both profiles, packet by packet: the same bytes out of protect,
// the same verdicts from unprotect (replays, packets too old, tampering), both ways.
#include <gtest/gtest.h>
#include <srtp2/srtp.h>

#include <array>
#include <string>
#include <vector>

#include "rtc/base/ByteOrder.h"
#include "rtc/srtp/RtpCrypto.h"
#include "rtc/srtp/SrtpPolicy.h"
#include "rtc/srtp/SrtpSession.h"

namespace rtc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds one libsrtp2 session for one direction. Both calls work in place and resize the buffer to
// the new packet length, which lets the results be compared as whole vectors.
class Libsrtp {
 public:
  Libsrtp(SrtpProfile profile, const Bytes& keySalt, bool inbound) {
    // libsrtp2 refuses a second srtp_init: let the session class make the one call.
    static const bool initialised = bool(SrtpSession::create(profile, keySalt, SrtpSession::Direction::Inbound));
    EXPECT_TRUE(initialised);
    srtp_policy_t policy = srtpPolicy(profile, keySalt, inbound);
    EXPECT_EQ(srtp_create(&s_, &policy), srtp_err_status_ok);
  }
  ~Libsrtp() { srtp_dealloc(s_); }
  bool protect(Bytes& p) {
    int len = static_cast<int>(p.size());
    // srtp_protect writes the tag behind the packet, so room must be there before the call; len
    // goes in as the plain length and comes out as the protected one.
    p.resize(p.size() + 64);
    const bool ok = srtp_protect(s_, p.data(), &len) == srtp_err_status_ok;
    // On failure p is already 64 bytes longer, so taking 64 off gives back the plain size: 12, 76,
    // 12.
    p.resize(ok ? static_cast<std::size_t>(len) : p.size() - 64);
    return ok;
  }
  bool unprotect(Bytes& p) {
    int len = static_cast<int>(p.size());
    const bool ok = srtp_unprotect(s_, p.data(), &len) == srtp_err_status_ok;
    if (ok) p.resize(static_cast<std::size_t>(len));
    return ok;
  }

 private:
  srtp_t s_ = nullptr;
};

bool protect(RtpCrypto& c, Bytes& p) {
  const std::size_t plain = p.size();
  std::size_t len = plain;
  // 16 bytes are enough for either profile: the GCM tag takes 16, the CM-80 tag 10.
  p.resize(plain + 16);
  const bool ok = c.protect(p.data(), len, p.size());
  p.resize(ok ? len : plain);
  return ok;
}

bool unprotect(RtpCrypto& c, Bytes& p) {
  std::size_t len = p.size();
  const bool ok = c.unprotect(p.data(), len);
  if (ok) p.resize(len);
  return ok;
}

// Header shapes in turn: plain, CSRCs, a one-byte header extension, padding; payloads of several sizes.
Bytes packet(std::uint32_t ssrc, std::uint16_t seq, std::size_t n) {
  Bytes p = {0x80, 111, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  writeU16(p.data() + 2, seq);
  writeU32(p.data() + 4, seq * 960u);
  writeU32(p.data() + 8, ssrc);
  // The shape follows n % 4 and the payload size n % 5, so twenty steps in a row go through every
  // pairing. Packet 0 is a bare header without payload.
  switch (n % 4) {
    case 1:
      // Sets the CSRC count to 2, matching the 8 bytes added behind the header.
      p[0] |= 2;
      p.insert(p.end(), {1, 2, 3, 4, 5, 6, 7, 8});
      break;
    case 2:
      p[0] |= 0x10;
      p.insert(p.end(), {0xBE, 0xDE, 0, 1, 0x31, 0x12, 0x34, 0});
      break;
    // Only the flag is set here. The padding has to end the packet, so it is added after the
    // payload; its last byte, 3, counts itself.
    case 3: p[0] |= 0x20; break;
  }
  const std::size_t sizes[] = {0, 1, 160, 1000, 37};
  // Mixing in the sequence number makes payloads differ between packets of the same size.
  for (std::size_t i = 0; i < sizes[n % 5]; ++i) p.push_back(static_cast<std::uint8_t>(i * 7 + seq));
  if (n % 4 == 3) p.insert(p.end(), {0, 0, 3});
  return p;
}

struct Step {
  std::uint32_t ssrc;
  std::uint16_t seq;
};

struct Scenario {
  std::string name;
  std::vector<Step> steps;
};

std::vector<Step> run(std::uint32_t ssrc, std::uint32_t from, std::uint32_t count, std::uint32_t stride = 1) {
  std::vector<Step> s;
  // The cast lets a run cross the wrap: 80 steps from 65500 reach 65535 at the 36th and end at 43.
  for (std::uint32_t i = 0; i < count; ++i) s.push_back({ssrc, static_cast<std::uint16_t>(from + i * stride)});
  return s;
}

std::vector<Scenario> scenarios() {
  // The steps probe how a receiver guesses the wrap count and keeps its replay window. In "too old
  // to place", 976 lies 1024 behind 2000 and 977 lies 1023 behind, one on each side of that
  // distance. A stride of 30000 stays under half the number space, so each step still reads as a
  // move forward, and 40 steps pass 17 wraps.
  constexpr std::uint32_t A = 0x11223344, B = 0xCAFEBABE;
  std::vector<Scenario> list = {
      {"in order", run(A, 1, 300)},
      {"wrap", run(A, 65500, 80)},
      {"high first number, then a late one", {{A, 40000}, {A, 40001}, {A, 39999}, {A, 40002}}},
      {"late across the wrap", {{A, 65534}, {A, 65535}, {A, 1}, {A, 65533}, {A, 2}, {A, 0}}},
      {"far jump before the first wrap", {{A, 10}, {A, 50000}, {A, 50001}, {A, 9}, {A, 11}}},
      {"sent again", {{A, 5}, {A, 5}, {A, 6}, {A, 5}}},
      {"too old to place", {{A, 2000}, {A, 900}, {A, 976}, {A, 977}, {A, 1000}}},
      {"two SSRCs", {{A, 100}, {B, 65535}, {A, 101}, {B, 0}, {B, 1}, {A, 99}}},
      {"several wraps", run(A, 0, 40, 30000)},
  };
  // A long run with the first packet replayed after every step: seen at first, too old later.
  list.push_back({"long run", run(B, 64000, 2500)});
  return list;
}

Bytes keySalt(SrtpProfile profile, std::uint8_t seed) {
  Bytes k(srtpKeyLength(profile) + srtpSaltLength(profile));
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(seed * 31 + i * 13);
  return k;
}

TEST(RtpCrypto, MatchesLibsrtpPacketByPacket) {
  for (SrtpProfile profile : {SrtpProfile::AeadAes128Gcm, SrtpProfile::Aes128CmHmacSha1_80})
  for (const auto& sc : scenarios()) {
    SCOPED_TRACE(sc.name + (profile == SrtpProfile::AeadAes128Gcm ? " (GCM)" : " (CM-80)"));
    // The seed comes from the number of steps, so scenarios of different length run under
    // different keys.
    const Bytes key = keySalt(profile, static_cast<std::uint8_t>(sc.steps.size()));
    // Each side gets a sender and a receiver of its own, made anew for every scenario, so no wrap
    // count or replay window carries over.
    Libsrtp theirOut(profile, key, false), theirIn(profile, key, true);
    auto ourOut = RtpCrypto::create(profile, key);
    auto ourIn = RtpCrypto::create(profile, key);
    ASSERT_TRUE(ourOut && ourIn);
    Bytes first;
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Bytes plain = packet(sc.steps[i].ssrc, sc.steps[i].seq, i);
      Bytes theirs = plain, ours = plain;
      const bool theyProtected = theirOut.protect(theirs);
      // Refusals are compared as well: where libsrtp2 will not protect a packet, such as one sent
      // again, ours must refuse it too.
      ASSERT_EQ(protect(**ourOut, ours), theyProtected);
      if (!theyProtected) continue;
      ASSERT_EQ(ours, theirs);
      // Kept in protected form, to be replayed after each later step.
      if (first.empty()) first = ours;

      Bytes tampered = theirs;
      tampered[tampered.size() / 2] ^= 0x40;
      // Tried before the genuine packet on purpose. Had the failed attempt marked the sequence
      // number as received, the genuine one would be refused below and the verdicts would differ.
      EXPECT_FALSE(unprotect(**ourIn, tampered));
      // Theirs into our receiver, ours into theirs: each must accept or refuse alike.
      const bool theyAccepted = theirIn.unprotect(ours);
      ASSERT_EQ(unprotect(**ourIn, theirs), theyAccepted);
      if (theyAccepted) {
        EXPECT_EQ(ours, plain);
        EXPECT_EQ(theirs, plain);
      }
      // Unprotecting works in place, so each receiver gets its own copy and first stays intact for
      // the next step.
      Bytes again = first, againTheirs = first;
      EXPECT_EQ(unprotect(**ourIn, again), theirIn.unprotect(againTheirs));
    }
  }
}

TEST(RtpCrypto, RefusesWhatCannotBeAPacket) {
  constexpr SrtpProfile kCm = SrtpProfile::Aes128CmHmacSha1_80;
  auto c = RtpCrypto::create(kCm, keySalt(kCm, 1));
  ASSERT_TRUE(c);
  // 28 bytes is the key and salt length for GCM (16 + 12); CM-80 needs 16 + 14 = 30.
  EXPECT_FALSE(RtpCrypto::create(kCm, Bytes(28, 0)));
  // Larger than any of the packets plus a tag, so a refusal comes from the packet's content and
  // not from lack of room.
  std::array<std::uint8_t, 64> buf{};
  const Bytes cases[] = {
      {0x80, 111, 0, 1},                                                   // shorter than a header
      {0x40, 111, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // not version 2
      {0x90, 111, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0, 9, 0, 0},  // extension past the end
  };
  for (const auto& p : cases) {
    std::copy(p.begin(), p.end(), buf.begin());
    std::size_t len = p.size();
    EXPECT_FALSE((*c)->protect(buf.data(), len, buf.size()));
    EXPECT_FALSE((*c)->unprotect(buf.data(), len));
  }
  Bytes p = packet(1, 1, 0);
  std::size_t len = p.size();
  // One byte less than the tag needs: 12 + 10 - 1 = 21 bytes for a packet that would take 22.
  p.resize(len + RtpCrypto::tagLength(kCm) - 1);
  EXPECT_FALSE((*c)->protect(p.data(), len, p.size()));  // no room for the tag
}

}  // namespace
}  // namespace rtc
