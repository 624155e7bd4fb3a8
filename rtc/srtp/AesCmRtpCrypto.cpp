// The SHA-1 primitives below are deprecated in OpenSSL 3 in favour of EVP, whose copies allocate.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "rtc/srtp/AesCmRtpCrypto.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "rtc/ByteOrder.h"

namespace rtc {
namespace {

constexpr std::uint8_t kLabelEncryption = 0x00;
constexpr std::uint8_t kLabelAuthentication = 0x01;
constexpr std::uint8_t kLabelSalt = 0x02;
constexpr std::size_t kAuthKeyLength = 20;

// The key derivation function with a derivation rate of 0: AES-CM keystream under the master key,
// started at (label at byte 7 XOR master salt) * 2^16.
bool derive(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> salt, std::uint8_t label, std::span<std::uint8_t> out) {
  // Encrypting zeros yields the bare keystream, and that is the derived key. The salt fills bytes
  // 0 to 13 and leaves 14 and 15 zero as the block counter, so the 20-byte authentication key runs
  // on into a second block.
  std::array<std::uint8_t, 16> iv{};
  std::copy(salt.begin(), salt.end(), iv.begin());
  iv[7] ^= label;
  std::fill(out.begin(), out.end(), 0);
  int n = 0;
  // Null cipher and key keep what aesCtr set and replace the counter block alone, so one context
  // serves the three labels in turn.
  return EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv.data()) == 1 &&
         EVP_EncryptUpdate(ctx, out.data(), &n, out.data(), static_cast<int>(out.size())) == 1;
}

// Header length with CSRCs and the extension block; 0 when it does not fit in `length`.
std::size_t headerLength(const std::uint8_t* d, std::size_t length) {
  // The version bits must say 2 and the fixed 12 bytes must be there. A first byte of 0x92 means
  // two CSRCs and an extension: n is 20, and an extension of one word makes it 20 + 4 + 4 = 28.
  if (length < 12 || (d[0] & 0xC0) != 0x80) return 0;
  std::size_t n = 12 + 4u * (d[0] & 0x0F);
  if (d[0] & 0x10) {
    // The extension's word count sits at n + 2, so its four-byte head must lie inside the packet
    // before it is read.
    if (n + 4 > length) return 0;
    n += 4 + 4u * readU16(d + n + 2);
  }
  return n <= length ? n : 0;
}

std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> aesCtr(const std::uint8_t* key) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // A failed key setup comes back as null, like a failed allocation, so callers need one check.
  if (ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr, key, nullptr) != 1) ctx.reset();
  return ctx;
}

}  // namespace

Result<std::unique_ptr<AesCmRtpCrypto>> AesCmRtpCrypto::create(std::span<const std::uint8_t> keySalt) {
  if (keySalt.size() != kMasterKeyLength + kMasterSaltLength)
    return makeError(ErrorCode::InvalidArgument, "SRTP anahtar uzunluğu yanlış");
  const auto salt = keySalt.subspan(kMasterKeyLength);
  auto master = aesCtr(keySalt.data());
  std::array<std::uint8_t, kMasterKeyLength> encKey{};
  std::array<std::uint8_t, kAuthKeyLength> authKey{};
  auto c = std::make_unique<AesCmRtpCrypto>();
  if (!master || !derive(master.get(), salt, kLabelEncryption, encKey) ||
      !derive(master.get(), salt, kLabelAuthentication, authKey) ||
      !derive(master.get(), salt, kLabelSalt, c->sessionSalt_))
    return makeError(ErrorCode::Internal, "SRTP anahtarları türetilemedi");
  c->cipher_ = aesCtr(encKey.data());
  OPENSSL_cleanse(encKey.data(), encKey.size());
  if (!c->cipher_) return makeError(ErrorCode::Internal, "SRTP şifreleyicisi kurulamadı");

  // HMAC hashes a block of key XOR pad ahead of the data. The block is 64 bytes, so the 20-byte
  // key alters the first 20 and the rest stay plain pad. Each state has then absorbed exactly one
  // block, work that tag need not repeat per packet.
  std::array<std::uint8_t, SHA_CBLOCK> pad{};
  for (auto [ctx, byte] : {std::pair{&c->innerMac_, std::uint8_t{0x36}}, std::pair{&c->outerMac_, std::uint8_t{0x5C}}}) {
    pad.fill(byte);
    for (std::size_t i = 0; i < authKey.size(); ++i) pad[i] ^= authKey[i];
    SHA1_Init(ctx);
    SHA1_Update(ctx, pad.data(), pad.size());
  }
  OPENSSL_cleanse(authKey.data(), authKey.size());
  OPENSSL_cleanse(pad.data(), pad.size());
  c->streams_.reserve(8);
  return c;
}

AesCmRtpCrypto::~AesCmRtpCrypto() {
  OPENSSL_cleanse(&innerMac_, sizeof innerMac_);
  OPENSSL_cleanse(&outerMac_, sizeof outerMac_);
}

// The pointer goes into streams_, so a later emplace_back may leave it dangling.
AesCmRtpCrypto::Stream* AesCmRtpCrypto::find(std::uint32_t ssrc) {
  for (auto& s : streams_)
    if (s.ssrc == ssrc) return &s;
  return nullptr;
}

bool AesCmRtpCrypto::crypt(std::uint8_t* payload, std::size_t length, std::uint32_t ssrc, std::uint64_t index) {
  // IV = (session salt * 2^16) XOR (SSRC * 2^64) XOR (index * 2^16)
  std::array<std::uint8_t, 16> iv{};
  std::copy(sessionSalt_.begin(), sessionSalt_.end(), iv.begin());
  for (int i = 0; i < 4; ++i) iv[4 + i] ^= static_cast<std::uint8_t>(ssrc >> (24 - 8 * i));
  // The 48-bit index fills bytes 8 to 13, high byte first: 65541, which is rollover 1 and sequence
  // 5, gives 00 00 00 01 00 05. Bytes 14 and 15 stay zero to count blocks within the packet.
  for (int i = 0; i < 6; ++i) iv[8 + i] ^= static_cast<std::uint8_t>(index >> (40 - 8 * i));
  int n = 0;
  return EVP_EncryptInit_ex(cipher_.get(), nullptr, nullptr, nullptr, iv.data()) == 1 &&
         EVP_EncryptUpdate(cipher_.get(), payload, &n, payload, static_cast<int>(length)) == 1;
}

void AesCmRtpCrypto::tag(const std::uint8_t* data, std::size_t length, std::uint32_t roc, std::uint8_t* out) const {
  std::array<std::uint8_t, 4> rocBytes{};
  writeU32(rocBytes.data(), roc);
  std::array<std::uint8_t, SHA_DIGEST_LENGTH> digest{};
  SHA_CTX h = innerMac_;
  SHA1_Update(&h, data, length);
  SHA1_Update(&h, rocBytes.data(), rocBytes.size());
  SHA1_Final(digest.data(), &h);
  h = outerMac_;
  SHA1_Update(&h, digest.data(), digest.size());
  SHA1_Final(digest.data(), &h);
  // The tag is the first 10 of the digest's 20 bytes.
  std::memcpy(out, digest.data(), kTagLength);
}

bool AesCmRtpCrypto::protect(std::uint8_t* data, std::size_t& length, std::size_t capacity) {
  const std::size_t header = headerLength(data, length);
  if (header == 0 || length + kTagLength > capacity) return false;
  const std::uint32_t ssrc = readU32(data + 8);
  Stream* s = find(ssrc);
  if (!s) s = &streams_.emplace_back(Stream{ssrc, {}});
  const std::uint64_t index = s->window.estimate(readU16(data + 2));
  // Sending a packet again is allowed (it encrypts to the same bytes); one too old to place is not.
  switch (s->window.check(index)) {
    case ReplayWindow::Check::TooOld: return false;
    case ReplayWindow::Check::Seen: break;
    case ReplayWindow::Check::New: s->window.add(index); break;
  }
  if (!crypt(data + header, length - header, ssrc, index)) return false;
  // The tag covers header and ciphertext, so it must follow crypt. The rollover counter is hashed
  // in but not written to the packet.
  tag(data, length, static_cast<std::uint32_t>(index >> 16), data + length);
  length += kTagLength;
  return true;
}

bool AesCmRtpCrypto::unprotect(std::uint8_t* data, std::size_t& length) {
  if (length < kTagLength) return false;
  const std::size_t body = length - kTagLength;
  const std::size_t header = headerLength(data, body);
  if (header == 0) return false;
  const std::uint32_t ssrc = readU32(data + 8);
  Stream* s = find(ssrc);
  // A new SSRC gets its stream only once a packet of it proved authentic.
  const ReplayWindow fresh;
  const ReplayWindow& window = s ? s->window : fresh;
  const std::uint64_t index = window.estimate(readU16(data + 2));
  if (window.check(index) != ReplayWindow::Check::New) return false;
  std::array<std::uint8_t, kTagLength> expected{};
  // The guessed rollover counter goes into the tag, so a wrong guess fails the comparison below
  // just as altered bytes do.
  tag(data, body, static_cast<std::uint32_t>(index >> 16), expected.data());
  if (CRYPTO_memcmp(expected.data(), data + body, kTagLength) != 0) return false;
  if (!crypt(data + header, body - header, ssrc, index)) return false;
  if (!s) s = &streams_.emplace_back(Stream{ssrc, {}});
  // The window moves only after the tag matched; otherwise a forged sequence number could push it
  // ahead and make genuine packets too old.
  s->window.add(index);
  length = body;
  return true;
}

}  // namespace rtc
