#pragma once
// RTP header parsing and the per-receiver re-stamping of a forwarded packet. No allocation.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rtc {

inline constexpr std::size_t kRtpFixedHeader = 12;

struct RtpHeader {
  bool marker = false;
  bool padding = false;
  std::uint8_t payloadType = 0;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t ssrc = 0;
  std::uint8_t csrcCount = 0;
  std::size_t payloadOffset = 0;  // after CSRCs and header extensions
  std::optional<std::uint16_t> transportSequence;  // from the extension with the id asked for
};

// RTP and RTCP share the port (rtcp-mux): RTCP packet types 192..223 sit where RTP keeps M+PT.
bool isRtcpPacket(std::span<const std::uint8_t> data);
bool isRtpOrRtcp(std::span<const std::uint8_t> data);

// transportCcId 0 means: do not look for the transport-wide sequence number.
std::optional<RtpHeader> parseRtpHeader(std::span<const std::uint8_t> data, std::uint8_t transportCcId);

struct RtpRestamp {
  std::uint32_t ssrc = 0;
  std::uint8_t payloadType = 0;
  std::uint8_t transportCcId = 0;  // 0: write no extension
  std::uint16_t transportSequence = 0;
};

// Writes `in` (parsed as `h`) into `out` with our SSRC, payload type and only our own header
// extension; sequence number, timestamp, marker, CSRCs, payload and padding are kept.
// Returns the written length, 0 when `out` is too small.
std::size_t restampRtp(std::span<const std::uint8_t> in, const RtpHeader& h, const RtpRestamp& r,
                       std::span<std::uint8_t> out);

}  // namespace rtc
