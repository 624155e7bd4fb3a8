#pragma once
// What a generated member puts in each audio packet's payload, so that whoever receives the
// forwarded copy knows who sent it, which one it was, and when it left.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "rtc/base/ByteOrder.h"

namespace yuk {

struct Probe {
  static constexpr std::uint32_t kMagic = 0x544C564B;  // "TLVK"
  static constexpr std::size_t kSize = 20;
  // An Opus frame of 20 ms at about 40 kbit/s.
  static constexpr std::size_t kPayloadSize = 100;

  std::uint32_t sender = 0;
  std::uint32_t sequence = 0;
  std::int64_t sentNs = 0;  // CLOCK_REALTIME, as the kernel stamps what arrives

  void write(std::uint8_t* p) const {
    rtc::writeU32(p, kMagic);
    rtc::writeU32(p + 4, sender);
    rtc::writeU32(p + 8, sequence);
    rtc::writeU32(p + 12, static_cast<std::uint32_t>(static_cast<std::uint64_t>(sentNs) >> 32));
    rtc::writeU32(p + 16, static_cast<std::uint32_t>(sentNs));
    std::memset(p + kSize, 0x5A, kPayloadSize - kSize);
  }

  static std::optional<Probe> read(std::span<const std::uint8_t> payload) {
    if (payload.size() < kSize || rtc::readU32(payload.data()) != kMagic) return std::nullopt;
    const std::uint8_t* p = payload.data();
    Probe v;
    v.sender = rtc::readU32(p + 4);
    v.sequence = rtc::readU32(p + 8);
    v.sentNs = static_cast<std::int64_t>((std::uint64_t{rtc::readU32(p + 12)} << 32) | rtc::readU32(p + 16));
    return v;
  }
};

}  // namespace yuk
