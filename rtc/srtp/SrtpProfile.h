#pragma once
// The SRTP protection profiles we negotiate, and the master key and salt each one takes.
#include <cstddef>

namespace rtc {

enum class SrtpProfile { AeadAes128Gcm, Aes128CmHmacSha1_80 };

inline constexpr std::size_t srtpKeyLength(SrtpProfile) { return 16; }
inline constexpr std::size_t srtpSaltLength(SrtpProfile p) { return p == SrtpProfile::AeadAes128Gcm ? 12 : 14; }

}  // namespace rtc
