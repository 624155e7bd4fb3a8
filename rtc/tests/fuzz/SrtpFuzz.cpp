// SRTP and SRTCP unprotect of whatever arrives, for both profiles; what unprotects is protected
// again. The first byte picks the profile and whether the packet is RTP or RTCP.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "rtc/srtp/SrtpSession.h"

namespace {

// The same fixed key serves both directions, so a given profile's inbound and outbound sessions
// match.
std::unique_ptr<rtc::SrtpSession> oturum(rtc::SrtpProfile profil, rtc::SrtpSession::Direction yon) {
  std::vector<std::uint8_t> anahtar(rtc::srtpKeyLength(profil) + rtc::srtpSaltLength(profil), 0x5a);
  return std::move(*rtc::SrtpSession::create(profil, anahtar, yon));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Yon = rtc::SrtpSession::Direction;
  // The sessions are static, so state they keep carries over from one input to the next.
  static const std::array<std::unique_ptr<rtc::SrtpSession>, 2> gelen = {
      oturum(rtc::SrtpProfile::AeadAes128Gcm, Yon::Inbound), oturum(rtc::SrtpProfile::Aes128CmHmacSha1_80, Yon::Inbound)};
  static const std::array<std::unique_ptr<rtc::SrtpSession>, 2> giden = {
      oturum(rtc::SrtpProfile::AeadAes128Gcm, Yon::Outbound), oturum(rtc::SrtpProfile::Aes128CmHmacSha1_80, Yon::Outbound)};
  // At least one byte is needed for the selector, and at most 1499 remain to copy, which fits the
  // buffer.
  if (size < 1 || size > 1500) return 0;
  // Bit 0 picks the profile and bit 1 the packet kind: a first byte of 3 means SRTCP with GCM.
  const bool gcm = data[0] & 1, rtcp = data[0] & 2;
  // The extra room is for the trailer that protecting adds in place.
  static std::array<std::uint8_t, 1500 + rtc::kSrtpMaxTrailer> tampon;
  std::memcpy(tampon.data(), data + 1, size - 1);
  std::size_t uzunluk = size - 1;
  auto& g = *gelen[gcm ? 0 : 1];
  if (!(rtcp ? g.unprotectRtcp(tampon.data(), uzunluk) : g.unprotectRtp(tampon.data(), uzunluk))) return 0;
  auto& c = *giden[gcm ? 0 : 1];
  if (rtcp) (void)c.protectRtcp(tampon.data(), uzunluk, tampon.size());
  else (void)c.protectRtp(tampon.data(), uzunluk, tampon.size());
  return 0;
}
