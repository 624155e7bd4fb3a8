/*
 * Tells RTP from RTCP, parses RTP headers and rewrites packets for forwarding. parseRtpHeader
 * checks lengths before it reads and yields the payload offset that restampRtp relies on, so a
 * header must be passed on with the very packet it came from. The incoming extension block is
 * dropped in forwarding, and at most one extension of our own takes its place.
 */
#include "rtc/rtp/RtpPacket.h"

#include <cstring>

#include "rtc/base/ByteOrder.h"

namespace rtc {
namespace {

constexpr std::uint16_t kOneByteProfile = 0xBEDE;

// Finds the transport-wide sequence number in a one-byte (RFC 8285 4.2) or two-byte (4.3) block.
std::optional<std::uint16_t> findTransportSequence(const std::uint8_t* p, std::size_t len, bool oneByte,
                                                   std::uint8_t id) {
  std::size_t i = 0;
  while (i < len) {
    if (p[i] == 0) {  // padding
      ++i;
      continue;
    }
    std::uint8_t extId;
    std::size_t extLen;
    if (oneByte) {
      extId = p[i] >> 4;
      // The nibble stores the length minus one, so 1 means two bytes; the two-byte form below
      // stores the length itself.
      extLen = (p[i] & 0x0F) + 1u;
      if (extId == 15) return std::nullopt;  // reserved: stop parsing
      ++i;
    } else {
      if (i + 2 > len) return std::nullopt;
      extId = p[i];
      extLen = p[i + 1];
      i += 2;
    }
    // Rejects an element that runs past the block, which also covers the two-byte read that
    // follows.
    if (i + extLen > len) return std::nullopt;
    if (extId == id && extLen == 2) return readU16(p + i);
    i += extLen;
  }
  return std::nullopt;
}

}  // namespace

bool isRtpOrRtcp(std::span<const std::uint8_t> d) { return d.size() >= 4 && (d[0] & 0xC0) == 0x80; }

bool isRtcpPacket(std::span<const std::uint8_t> d) {
  // These values read as RTP would be the marker bit with payload types 64 to 95, so a stream
  // using those types with the marker set would be taken for RTCP.
  return isRtpOrRtcp(d) && d[1] >= 192 && d[1] <= 223;
}

std::optional<RtpHeader> parseRtpHeader(std::span<const std::uint8_t> d, std::uint8_t transportCcId) {
  if (d.size() < kRtpFixedHeader || (d[0] & 0xC0) != 0x80) return std::nullopt;
  RtpHeader h;
  h.padding = (d[0] & 0x20) != 0;
  h.csrcCount = d[0] & 0x0F;
  h.marker = (d[1] & 0x80) != 0;
  h.payloadType = d[1] & 0x7F;
  h.sequence = readU16(d.data() + 2);
  h.timestamp = readU32(d.data() + 4);
  h.ssrc = readU32(d.data() + 8);
  std::size_t pos = kRtpFixedHeader + 4u * h.csrcCount;
  if (pos > d.size()) return std::nullopt;
  if (d[0] & 0x10) {
    if (pos + 4 > d.size()) return std::nullopt;
    const std::uint16_t profile = readU16(d.data() + pos);
    const std::size_t len = 4u * readU16(d.data() + pos + 2);
    if (pos + 4 + len > d.size()) return std::nullopt;
    const bool oneByte = profile == kOneByteProfile;
    // The two-byte form owns 0x1000 to 0x100F; its low four bits are ignored. Extensions under
    // other profiles are skipped by length only.
    if (transportCcId != 0 && (oneByte || (profile & 0xFFF0) == 0x1000))
      h.transportSequence = findTransportSequence(d.data() + pos + 4, len, oneByte, transportCcId);
    pos += 4 + len;
  }
  if (h.padding) {
    // The last byte counts the padding, itself included, so it must be at least 1 and stay within
    // what follows the header. The padding remains part of the payload range.
    if (pos >= d.size() || d.back() == 0 || d.back() > d.size() - pos) return std::nullopt;
  }
  h.payloadOffset = pos;
  return h;
}

std::size_t restampRtp(std::span<const std::uint8_t> in, const RtpHeader& h, const RtpRestamp& r,
                       std::span<std::uint8_t> out) {
  const std::size_t csrcBytes = 4u * h.csrcCount;
  // Four bytes of extension header plus one 32-bit word of data.
  const std::size_t extBytes = r.transportCcId != 0 ? 8 : 0;
  const std::size_t payload = in.size() - h.payloadOffset;
  const std::size_t total = kRtpFixedHeader + csrcBytes + extBytes + payload;
  if (total > out.size()) return 0;
  std::uint8_t* o = out.data();
  o[0] = static_cast<std::uint8_t>(0x80 | (h.padding ? 0x20 : 0) | (extBytes ? 0x10 : 0) | h.csrcCount);
  o[1] = static_cast<std::uint8_t>((h.marker ? 0x80 : 0) | (r.payloadType & 0x7F));
  // The buffers must not overlap, since memcpy is used throughout.
  std::memcpy(o + 2, in.data() + 2, 6);  // sequence number and timestamp
  writeU32(o + 8, r.ssrc);
  std::memcpy(o + kRtpFixedHeader, in.data() + kRtpFixedHeader, csrcBytes);
  std::uint8_t* p = o + kRtpFixedHeader + csrcBytes;
  if (extBytes) {
    writeU16(p, kOneByteProfile);
    writeU16(p + 2, 1);
    // A length nibble of 1 means two data bytes. The id must fit four bits and not be 15, which
    // the one-byte form reserves.
    p[4] = static_cast<std::uint8_t>((r.transportCcId << 4) | 1);
    writeU16(p + 5, r.transportSequence);
    // Padding that fills the word announced by the length of 1 above.
    p[7] = 0;
    p += 8;
  }
  // Carries the original padding along, which keeps the copied padding bit true.
  std::memcpy(p, in.data() + h.payloadOffset, payload);
  return total;
}

}  // namespace rtc
