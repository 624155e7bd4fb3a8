#pragma once
// SRTP for RTP with AES_CM_128_HMAC_SHA1_80 on OpenSSL (AES-NI, SHA extensions): the packet path
// of a session with that profile. Debian's libsrtp2 does the same work on NSS several times slower;
// the bytes are the same. One direction per object, any number of SSRCs.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "rtc/Result.h"
#include "rtc/srtp/ReplayWindow.h"

namespace rtc {

class AesCmRtpCrypto {
 public:
  static constexpr std::size_t kMasterKeyLength = 16;
  static constexpr std::size_t kMasterSaltLength = 14;
  static constexpr std::size_t kTagLength = 10;

  // keySalt: the master key followed by the master salt.
  static Result<std::unique_ptr<AesCmRtpCrypto>> create(std::span<const std::uint8_t> keySalt);
  AesCmRtpCrypto() = default;
  ~AesCmRtpCrypto();
  AesCmRtpCrypto(const AesCmRtpCrypto&) = delete;
  AesCmRtpCrypto& operator=(const AesCmRtpCrypto&) = delete;

  // In place; `length` is updated. Protect needs kTagLength spare bytes within `capacity`.
  bool protect(std::uint8_t* data, std::size_t& length, std::size_t capacity);
  bool unprotect(std::uint8_t* data, std::size_t& length);

 private:
  struct Stream {
    std::uint32_t ssrc;
    ReplayWindow window;
  };
  Stream* find(std::uint32_t ssrc);
  bool crypt(std::uint8_t* payload, std::size_t length, std::uint32_t ssrc, std::uint64_t index);
  void tag(const std::uint8_t* data, std::size_t length, std::uint32_t roc, std::uint8_t* out) const;

  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher_{nullptr, &EVP_CIPHER_CTX_free};
  std::array<std::uint8_t, kMasterSaltLength> sessionSalt_{};
  // HMAC-SHA1's inner and outer hashes after their key blocks. The low-level state is a plain
  // struct, copied per packet without allocating (OpenSSL 3.0's EVP digest copies allocate).
  SHA_CTX innerMac_{};
  SHA_CTX outerMac_{};
  std::vector<Stream> streams_;
};

}  // namespace rtc
