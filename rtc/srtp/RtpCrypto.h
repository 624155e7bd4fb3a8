#pragma once
// SRTP for RTP packets on OpenSSL (AES-NI, SHA extensions): AEAD_AES_128_GCM and
// AES_CM_128_HMAC_SHA1_80, byte for byte what libsrtp2 makes. Debian's libsrtp2 is built on NSS,
// which is several times slower and allocates and locks for every packet. One direction per
// object, any number of SSRCs; allocates only for the first packet of a new SSRC.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "rtc/base/Result.h"
#include "rtc/srtp/PacketIndex.h"
#include "rtc/srtp/ReplayWindow.h"
#include "rtc/srtp/SrtpProfile.h"

namespace rtc {

class RtpCrypto {
 public:
  // keySalt: the master key followed by the master salt.
  static Result<std::unique_ptr<RtpCrypto>> create(SrtpProfile profile, std::span<const std::uint8_t> keySalt);
  explicit RtpCrypto(SrtpProfile profile);
  ~RtpCrypto();
  RtpCrypto(const RtpCrypto&) = delete;
  RtpCrypto& operator=(const RtpCrypto&) = delete;

  static constexpr std::size_t tagLength(SrtpProfile p) { return p == SrtpProfile::AeadAes128Gcm ? 16 : 10; }

  // In place; `length` is updated. Protect needs tagLength() spare bytes within `capacity`.
  bool protect(std::uint8_t* data, std::size_t& length, std::size_t capacity);
  bool unprotect(std::uint8_t* data, std::size_t& length);
  // Drops an SSRC's replay window; a later packet of it starts a new one.
  void forget(std::uint32_t ssrc);

 private:
  using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
  struct Stream {
    std::uint32_t ssrc;
    ReplayWindow window;
  };

  struct SendStream {
    std::uint32_t ssrc;
    PacketIndex index;
  };

  Stream* find(std::uint32_t ssrc);
  SendStream& sendStream(std::uint32_t ssrc);
  // Encrypts the payload after `header` and writes the tag at data + length.
  bool seal(std::uint8_t* data, std::size_t header, std::size_t length, std::uint32_t ssrc, std::uint64_t index);
  // Checks the tag at data + length and decrypts the payload; false leaves the packet unusable.
  bool open(std::uint8_t* data, std::size_t header, std::size_t length, std::uint32_t ssrc, std::uint64_t index);
  void hmac(const std::uint8_t* data, std::size_t length, std::uint32_t roc, std::uint8_t* out) const;
  std::array<std::uint8_t, 16> iv(std::uint32_t ssrc, std::uint64_t index) const;

  SrtpProfile profile_;
  std::size_t tagLength_;
  CipherCtx encrypt_{nullptr, &EVP_CIPHER_CTX_free};
  CipherCtx decrypt_{nullptr, &EVP_CIPHER_CTX_free};  // GCM only: counter mode runs both ways
  std::array<std::uint8_t, 14> sessionSalt_{};
  // HMAC-SHA1's inner and outer hashes after their key blocks (counter mode only). The low-level
  // state is a plain struct, copied per packet without allocating; OpenSSL 3.0's EVP copies allocate.
  SHA_CTX innerMac_{};
  SHA_CTX outerMac_{};
  std::vector<Stream> streams_;  // received
  // Sent: only the index, 16 bytes per SSRC, so that a connection forwarding many voices finds
  // each packet's stream in a cache line or two. A sender needs no replay window.
  std::vector<SendStream> sent_;
};

}  // namespace rtc
