// The SHA-1 primitives below are deprecated in OpenSSL 3 in favour of EVP, whose copies allocate.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "rtc/srtp/RtpCrypto.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "rtc/base/ByteOrder.h"

namespace rtc {
namespace {

constexpr std::uint8_t kLabelEncryption = 0x00;
constexpr std::uint8_t kLabelAuthentication = 0x01;
constexpr std::uint8_t kLabelSalt = 0x02;
constexpr std::size_t kAuthKeyLength = 20;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Sets type, key and direction once; the packet path later passes null for them and changes the IV
// alone. Null comes back when allocation or key setup fails.
CipherCtx cipher(const EVP_CIPHER* type, const std::uint8_t* key, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (ctx && EVP_CipherInit_ex(ctx.get(), type, nullptr, key, nullptr, encrypt ? 1 : 0) != 1) ctx.reset();
  return ctx;
}

// The key derivation function with a derivation rate of 0: AES-CM keystream under the master key,
// started at (label at byte 7 XOR master salt) * 2^16. A 12-byte salt is padded with zeros.
bool derive(EVP_CIPHER_CTX* master, std::span<const std::uint8_t> salt, std::uint8_t label,
            std::span<std::uint8_t> out) {
  std::array<std::uint8_t, 16> iv{};
  std::copy(salt.begin(), salt.end(), iv.begin());
  // Byte 7 keeps the labels' counter blocks apart, so encryption key, salt and authentication key
  // come from different keystream under one master key.
  iv[7] ^= label;
  std::fill(out.begin(), out.end(), 0);
  int n = 0;
  // The output was zeroed first, so encrypting it in place leaves the keystream itself.
  return EVP_EncryptInit_ex(master, nullptr, nullptr, nullptr, iv.data()) == 1 &&
         EVP_EncryptUpdate(master, out.data(), &n, out.data(), static_cast<int>(out.size())) == 1;
}

// Header length with CSRCs and the extension block; 0 when it does not fit in `length`.
std::size_t headerLength(const std::uint8_t* d, std::size_t length) {
  if (length < 12 || (d[0] & 0xC0) != 0x80) return 0;
  // The low four bits count CSRCs of four bytes each: three of them give 12 + 12 = 24.
  std::size_t n = 12 + 4u * (d[0] & 0x0F);
  if (d[0] & 0x10) {
    if (n + 4 > length) return 0;
    n += 4 + 4u * readU16(d + n + 2);
  }
  // An extension may claim up to 65535 words, so the sum is checked against the packet before
  // anyone uses it as the payload's start.
  return n <= length ? n : 0;
}

}  // namespace

// The profile is fixed for the object's life, so the tag length is worked out once here. Keys are
// set by create; an object built directly has null ciphers.
RtpCrypto::RtpCrypto(SrtpProfile profile) : profile_(profile), tagLength_(tagLength(profile)) {
  streams_.reserve(8);
  sent_.reserve(8);
}

RtpCrypto::~RtpCrypto() {
  OPENSSL_cleanse(&innerMac_, sizeof innerMac_);
  OPENSSL_cleanse(&outerMac_, sizeof outerMac_);
  OPENSSL_cleanse(sessionSalt_.data(), sessionSalt_.size());
}

Result<std::unique_ptr<RtpCrypto>> RtpCrypto::create(SrtpProfile profile, std::span<const std::uint8_t> keySalt) {
  const std::size_t keyLength = srtpKeyLength(profile), saltLength = srtpSaltLength(profile);
  if (keySalt.size() != keyLength + saltLength) return makeError(ErrorCode::InvalidArgument, "SRTP anahtar uzunluğu yanlış");
  const auto salt = keySalt.subspan(keyLength);
  const bool gcm = profile == SrtpProfile::AeadAes128Gcm;
  auto c = std::make_unique<RtpCrypto>(profile);
  std::array<std::uint8_t, 16> encKey{};
  std::array<std::uint8_t, kAuthKeyLength> authKey{};
  auto master = cipher(EVP_aes_128_ctr(), keySalt.data(), true);
  // GCM makes its own tag, so its authentication key is not derived and authKey stays zero. The
  // salt takes the first 12 or 14 bytes of sessionSalt_; with GCM the last two remain zero.
  bool ok = master && derive(master.get(), salt, kLabelEncryption, encKey) &&
            derive(master.get(), salt, kLabelSalt, std::span(c->sessionSalt_).first(saltLength)) &&
            (gcm || derive(master.get(), salt, kLabelAuthentication, authKey));
  if (ok && gcm) {
    // A GCM context is set up for one direction, so sealing and opening get one each.
    c->encrypt_ = cipher(EVP_aes_128_gcm(), encKey.data(), true);
    c->decrypt_ = cipher(EVP_aes_128_gcm(), encKey.data(), false);
    ok = c->encrypt_ && c->decrypt_;
  } else if (ok) {
    c->encrypt_ = cipher(EVP_aes_128_ctr(), encKey.data(), true);
    ok = c->encrypt_ != nullptr;
    std::array<std::uint8_t, SHA_CBLOCK> pad{};
    for (auto [h, byte] : {std::pair{&c->innerMac_, std::uint8_t{0x36}}, std::pair{&c->outerMac_, std::uint8_t{0x5C}}}) {
      pad.fill(byte);
      // Only the first 20 bytes of the 64-byte block meet the key; the others keep the pad value,
      // as HMAC does with a short key.
      for (std::size_t i = 0; i < authKey.size(); ++i) pad[i] ^= authKey[i];
      SHA1_Init(h);
      SHA1_Update(h, pad.data(), pad.size());
    }
    OPENSSL_cleanse(pad.data(), pad.size());
  }
  // Success and failure both pass here, so the key copies on the stack are wiped before either
  // return.
  OPENSSL_cleanse(encKey.data(), encKey.size());
  OPENSSL_cleanse(authKey.data(), authKey.size());
  if (!ok) return makeError(ErrorCode::Internal, "SRTP anahtarları kurulamadı");
  return c;
}

void RtpCrypto::forget(std::uint32_t ssrc) {
  // Only the receiving side is dropped. The sending index in sent_ stays, so our own rollover
  // counter for that SSRC carries on.
  std::erase_if(streams_, [ssrc](const Stream& s) { return s.ssrc == ssrc; });
}

RtpCrypto::Stream* RtpCrypto::find(std::uint32_t ssrc) {
  for (auto& s : streams_)
    if (s.ssrc == ssrc) return &s;
  return nullptr;
}

// Creates the entry on first use, at index 0. The reference is good until the next new SSRC, which
// may move the vector.
RtpCrypto::SendStream& RtpCrypto::sendStream(std::uint32_t ssrc) {
  for (auto& s : sent_)
    if (s.ssrc == ssrc) return s;
  return sent_.emplace_back(SendStream{ssrc, {}});
}

std::array<std::uint8_t, 16> RtpCrypto::iv(std::uint32_t ssrc, std::uint64_t index) const {
  // Counter mode: (salt * 2^16) XOR (SSRC * 2^64) XOR (index * 2^16), 16 bytes.
  // GCM: 00 00 || SSRC || ROC || SEQ, XOR salt, 12 bytes: the same, two bytes further left.
  const std::size_t left = profile_ == SrtpProfile::AeadAes128Gcm ? 2 : 0;
  std::array<std::uint8_t, 16> v{};
  std::copy(sessionSalt_.begin(), sessionSalt_.end(), v.begin());
  for (std::size_t i = 0; i < 4; ++i) v[4 - left + i] ^= static_cast<std::uint8_t>(ssrc >> (24 - 8 * i));
  for (std::size_t i = 0; i < 6; ++i) v[8 - left + i] ^= static_cast<std::uint8_t>(index >> (40 - 8 * i));
  return v;
}

void RtpCrypto::hmac(const std::uint8_t* data, std::size_t length, std::uint32_t roc, std::uint8_t* out) const {
  std::array<std::uint8_t, 4> rocBytes{};
  writeU32(rocBytes.data(), roc);
  std::array<std::uint8_t, SHA_DIGEST_LENGTH> digest{};
  // Starting from a copy keeps the keyed state intact for the next packet.
  SHA_CTX h = innerMac_;
  SHA1_Update(&h, data, length);
  SHA1_Update(&h, rocBytes.data(), rocBytes.size());
  SHA1_Final(digest.data(), &h);
  h = outerMac_;
  SHA1_Update(&h, digest.data(), digest.size());
  SHA1_Final(digest.data(), &h);
  std::memcpy(out, digest.data(), tagLength_);
}

// Here length is header plus payload without the tag, and the caller must have made sure that
// tagLength_ more bytes fit after it.
bool RtpCrypto::seal(std::uint8_t* data, std::size_t header, std::size_t length, std::uint32_t ssrc,
                     std::uint64_t index) {
  const auto v = iv(ssrc, index);
  EVP_CIPHER_CTX* ctx = encrypt_.get();
  std::uint8_t* payload = data + header;
  const int payloadLength = static_cast<int>(length - header);
  int n = 0;
  if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, v.data()) != 1) return false;
  if (profile_ != SrtpProfile::AeadAes128Gcm) {
    if (EVP_EncryptUpdate(ctx, payload, &n, payload, payloadLength) != 1) return false;
    // Encryption comes first because the HMAC covers the ciphertext; open relies on that to check
    // the tag before it decrypts.
    hmac(data, length, static_cast<std::uint32_t>(index >> 16), data + length);
    return true;
  }
  // The header is authenticated, not encrypted.
  return EVP_EncryptUpdate(ctx, nullptr, &n, data, static_cast<int>(header)) == 1 &&
         EVP_EncryptUpdate(ctx, payload, &n, payload, payloadLength) == 1 &&
         EVP_EncryptFinal_ex(ctx, payload + payloadLength, &n) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagLength_), data + length) == 1;
}

bool RtpCrypto::open(std::uint8_t* data, std::size_t header, std::size_t length, std::uint32_t ssrc,
                     std::uint64_t index) {
  const auto v = iv(ssrc, index);
  std::uint8_t* payload = data + header;
  const int payloadLength = static_cast<int>(length - header);
  int n = 0;
  if (profile_ != SrtpProfile::AeadAes128Gcm) {
    std::array<std::uint8_t, SHA_DIGEST_LENGTH> expected{};
    hmac(data, length, static_cast<std::uint32_t>(index >> 16), expected.data());
    // The comparison takes the same time wherever the bytes differ. When it fails, the chain stops
    // and the payload is still ciphertext.
    return CRYPTO_memcmp(expected.data(), data + length, tagLength_) == 0 &&
           EVP_EncryptInit_ex(encrypt_.get(), nullptr, nullptr, nullptr, v.data()) == 1 &&
           EVP_EncryptUpdate(encrypt_.get(), payload, &n, payload, payloadLength) == 1;
  }
  // GCM decrypts in place before the final call judges the tag, so on false the payload may
  // already be overwritten and must be dropped.
  EVP_CIPHER_CTX* ctx = decrypt_.get();
  return EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, v.data()) == 1 &&
         EVP_DecryptUpdate(ctx, nullptr, &n, data, static_cast<int>(header)) == 1 &&
         EVP_DecryptUpdate(ctx, payload, &n, payload, payloadLength) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagLength_), data + length) == 1 &&
         EVP_DecryptFinal_ex(ctx, payload + payloadLength, &n) == 1;
}

bool RtpCrypto::protect(std::uint8_t* data, std::size_t& length, std::size_t capacity) {
  const std::size_t header = headerLength(data, length);
  if (header == 0 || length + tagLength_ > capacity) return false;
  const std::uint32_t ssrc = readU32(data + 8);
  SendStream& s = sendStream(ssrc);
  // The limit below mirrors ReplayWindow's TooOld: with 5000 as the highest index, 3976 is refused
  // and 3977 still goes out. Adding to index instead of subtracting from highest avoids underflow
  // when the packet is ahead.
  const std::uint64_t index = s.index.estimate(readU16(data + 2));
  // Sending a packet again is allowed (it encrypts to the same bytes); one too old for a
  // receiver's replay window is not.
  if (s.index.highest() >= index + ReplayWindow::kSize) return false;
  // An older index leaves the highest one alone, so a resent packet does not pull later estimates
  // back.
  s.index.advance(index);
  if (!seal(data, header, length, ssrc, index)) return false;
  length += tagLength_;
  return true;
}

bool RtpCrypto::unprotect(std::uint8_t* data, std::size_t& length) {
  if (length < tagLength_) return false;
  // The tag is at the end, so the header has to fit in what is left without it.
  const std::size_t body = length - tagLength_;
  const std::size_t header = headerLength(data, body);
  if (header == 0) return false;
  const std::uint32_t ssrc = readU32(data + 8);
  Stream* s = find(ssrc);
  // A new SSRC gets its stream only once a packet of it proved authentic.
  const ReplayWindow fresh;
  const ReplayWindow& window = s ? s->window : fresh;
  // For an unknown SSRC the estimate starts from index 0, so its first packet is taken to have
  // rollover counter 0.
  const std::uint64_t index = window.estimate(readU16(data + 2));
  if (window.check(index) != ReplayWindow::Check::New) return false;
  // The window is touched only after open succeeds, so a packet that fails the tag check neither
  // creates a stream nor uses up an index.
  if (!open(data, header, body, ssrc, index)) return false;
  if (!s) s = &streams_.emplace_back(Stream{ssrc, {}});
  s->window.add(index);
  length = body;
  return true;
}

}  // namespace rtc
